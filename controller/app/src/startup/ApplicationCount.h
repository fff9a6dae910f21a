#pragma once
// How many copies of this application run: 1 when this is the only one, 2
// when another already runs. Two copies that start together both counting 2
// would both quit, so the count is a lock below the simulated user's home,
// named by the main bundle's identifier and held until the process ends:
// exactly one copy takes it and counts 1. A copy that ended without letting
// go leaves a lock the next copy takes over. Without a bundle identifier or a
// simulated root there is nothing to tell copies apart by, and the count is 1.

int applicationCount();
