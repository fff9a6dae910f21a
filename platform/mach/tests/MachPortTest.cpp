/*
 * Checks how long port names last and how the rights on them are counted, through the Mach calls
 * alone. Each test makes its own ports, and sendTo serves as the probe: whether a bare header gets
 * through shows if the name still has a live port and, with COPY_SEND, a send reference. The exact
 * codes matter, since they tell an unknown name, a missing right and a bad value apart.
 */
#include <gtest/gtest.h>
#include <mach/mach.h>

#include <set>

namespace {

// Sends an empty message to name with the given disposition.
mach_msg_return_t sendTo(mach_port_t name,
                         mach_msg_type_name_t disposition = MACH_MSG_TYPE_COPY_SEND) {
  mach_msg_header_t header{};
  header.msgh_bits = MACH_MSGH_BITS(disposition, 0);
  // A header alone, 24 bytes, is the smallest message that a send accepts.
  header.msgh_size = sizeof header;
  header.msgh_remote_port = name;
  return mach_msg(&header, MACH_SEND_MSG, sizeof header, 0, MACH_PORT_NULL, 0, MACH_PORT_NULL);
}

mach_port_t newPortWithSendRight() {
  mach_port_t port = MACH_PORT_NULL;
  // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
  // function that returns a port.
  EXPECT_EQ(mach_port_allocate(mach_task_self(), MACH_PORT_RIGHT_RECEIVE, &port), KERN_SUCCESS);
  EXPECT_EQ(mach_port_insert_right(mach_task_self(), port, port, MACH_MSG_TYPE_MAKE_SEND),
            KERN_SUCCESS);
  return port;
}

TEST(MachPort, AllocateGivesFreshNamesNeverReused) {
  // Outlives the ports, which are destroyed in each round, so a name given out a second time is
  // caught by the failing insert.
  std::set<mach_port_t> names;
  for (int i = 0; i < 100; ++i) {
    mach_port_t port = MACH_PORT_NULL;
    ASSERT_EQ(mach_port_allocate(mach_task_self(), MACH_PORT_RIGHT_RECEIVE, &port), KERN_SUCCESS);
    EXPECT_TRUE(MACH_PORT_VALID(port));
    EXPECT_TRUE(names.insert(port).second) << "name 0x" << std::hex << port << " given twice";
    EXPECT_EQ(mach_port_destroy(mach_task_self(), port), KERN_SUCCESS);
  }
}

TEST(MachPort, CallsRefuseWhatTheyCannotDo) {
  mach_port_t port = MACH_PORT_NULL;
  EXPECT_EQ(mach_port_allocate(mach_task_self() + 1, MACH_PORT_RIGHT_RECEIVE, &port),
            KERN_INVALID_TASK);
  EXPECT_EQ(mach_port_allocate(mach_task_self(), MACH_PORT_RIGHT_SEND, &port), KERN_INVALID_VALUE);
  EXPECT_EQ(mach_port_allocate(mach_task_self(), MACH_PORT_RIGHT_RECEIVE, nullptr),
            KERN_INVALID_ARGUMENT);
  // None of the refused calls above wrote to the result.
  EXPECT_EQ(port, MACH_PORT_NULL);

  ASSERT_EQ(mach_port_allocate(mach_task_self(), MACH_PORT_RIGHT_RECEIVE, &port), KERN_SUCCESS);
  const mach_port_t unknown = port + 1000;
  EXPECT_EQ(mach_port_deallocate(mach_task_self(), port), KERN_INVALID_RIGHT)
      << "a receive right alone has no send reference to drop";
  EXPECT_EQ(mach_port_insert_right(mach_task_self(), port, port, MACH_MSG_TYPE_COPY_SEND),
            KERN_INVALID_RIGHT);
  EXPECT_EQ(mach_port_insert_right(mach_task_self(), port, unknown, MACH_MSG_TYPE_MAKE_SEND),
            KERN_INVALID_VALUE);
  EXPECT_EQ(mach_port_insert_right(mach_task_self(), port, port, MACH_MSG_TYPE_MOVE_RECEIVE),
            KERN_INVALID_VALUE);
  // A change of -1 would end the receive right; -2 asks for more than a name can hold.
  EXPECT_EQ(mach_port_mod_refs(mach_task_self(), port, MACH_PORT_RIGHT_RECEIVE, -2),
            KERN_INVALID_VALUE);
  // The port has no send references, so the count would become -1. That is a bad value, while the
  // dead-name change below names a right that a live port does not have.
  EXPECT_EQ(mach_port_mod_refs(mach_task_self(), port, MACH_PORT_RIGHT_SEND, -1),
            KERN_INVALID_VALUE);
  EXPECT_EQ(mach_port_mod_refs(mach_task_self(), port, MACH_PORT_RIGHT_DEAD_NAME, 1),
            KERN_INVALID_RIGHT);
  // None of these is in the table: the first is not yet handed out, and the other two are reserved
  // values.
  for (mach_port_t name : {unknown, MACH_PORT_NULL, MACH_PORT_DEAD}) {
    EXPECT_EQ(mach_port_deallocate(mach_task_self(), name), KERN_INVALID_NAME);
    EXPECT_EQ(mach_port_destroy(mach_task_self(), name), KERN_INVALID_NAME);
    EXPECT_EQ(mach_port_mod_refs(mach_task_self(), name, MACH_PORT_RIGHT_RECEIVE, -1),
              KERN_INVALID_NAME);
  }
  EXPECT_EQ(sendTo(port), MACH_SEND_INVALID_DEST) << "no send right to copy";
  // Making a send right needs only the receive right, so this gets through where the copy did not.
  EXPECT_EQ(sendTo(port, MACH_MSG_TYPE_MAKE_SEND), MACH_MSG_SUCCESS);
  EXPECT_EQ(mach_port_destroy(mach_task_self(), port), KERN_SUCCESS);
}

TEST(MachPort, SendReferencesAreCounted) {
  const mach_port_t port = newPortWithSendRight();
  // The second reference: the count is now 2, and each deallocate below takes one off.
  ASSERT_EQ(mach_port_insert_right(mach_task_self(), port, port, MACH_MSG_TYPE_COPY_SEND),
            KERN_SUCCESS);
  EXPECT_EQ(mach_port_deallocate(mach_task_self(), port), KERN_SUCCESS);
  EXPECT_EQ(sendTo(port), MACH_MSG_SUCCESS) << "one send reference is left";
  EXPECT_EQ(mach_port_deallocate(mach_task_self(), port), KERN_SUCCESS);
  EXPECT_EQ(sendTo(port), MACH_SEND_INVALID_DEST);
  // At zero references the receive right still keeps the name, so the refusal is about the right
  // and not about the name.
  EXPECT_EQ(mach_port_deallocate(mach_task_self(), port), KERN_INVALID_RIGHT);
  // With the receive right in place, the count can be raised from 0 straight to 2.
  EXPECT_EQ(mach_port_mod_refs(mach_task_self(), port, MACH_PORT_RIGHT_SEND, 2), KERN_SUCCESS);
  EXPECT_EQ(sendTo(port), MACH_MSG_SUCCESS);
  EXPECT_EQ(mach_port_destroy(mach_task_self(), port), KERN_SUCCESS);
}

// Once the receive right goes, remaining send references name a dead port:
// sends fail, and the name lasts until its last reference is dropped.
TEST(MachPort, PortWithoutItsReceiveRightIsDead) {
  const mach_port_t port = newPortWithSendRight();
  ASSERT_EQ(sendTo(port), MACH_MSG_SUCCESS);
  // The queued message goes with the receive right, while the one send reference stays behind as a
  // dead-name reference.
  ASSERT_EQ(mach_port_mod_refs(mach_task_self(), port, MACH_PORT_RIGHT_RECEIVE, -1), KERN_SUCCESS);
  EXPECT_EQ(sendTo(port), MACH_SEND_INVALID_DEST);
  EXPECT_EQ(sendTo(port, MACH_MSG_TYPE_MAKE_SEND), MACH_SEND_INVALID_DEST);
  EXPECT_EQ(mach_port_insert_right(mach_task_self(), port, port, MACH_MSG_TYPE_MAKE_SEND),
            KERN_INVALID_RIGHT);
  // What is left counts as dead-name references, so a change under the send right is refused.
  EXPECT_EQ(mach_port_mod_refs(mach_task_self(), port, MACH_PORT_RIGHT_SEND, 1),
            KERN_INVALID_RIGHT);
  EXPECT_EQ(mach_port_deallocate(mach_task_self(), port), KERN_SUCCESS);
  EXPECT_EQ(mach_port_deallocate(mach_task_self(), port), KERN_INVALID_NAME) << "name freed";
}

TEST(MachPort, DestroyFreesTheNameWithEveryRight) {
  const mach_port_t port = newPortWithSendRight();
  ASSERT_EQ(sendTo(port), MACH_MSG_SUCCESS);
  // Unlike giving up the receive right alone, this takes the send reference too. No dead name is
  // left behind, so the second destroy below finds nothing.
  EXPECT_EQ(mach_port_destroy(mach_task_self(), port), KERN_SUCCESS);
  EXPECT_EQ(sendTo(port), MACH_SEND_INVALID_DEST);
  EXPECT_EQ(sendTo(port, MACH_MSG_TYPE_MAKE_SEND), MACH_SEND_INVALID_DEST);
  EXPECT_EQ(mach_port_destroy(mach_task_self(), port), KERN_INVALID_NAME);
}

}  // namespace
