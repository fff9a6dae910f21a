#pragma once
// The system log as user-space code writes to it. Declared with C++ linkage
// so it never binds to the C library's own logger.

#define LOG_EMERG 0
#define LOG_ALERT 1
#define LOG_CRIT 2
#define LOG_ERR 3
#define LOG_WARNING 4
#define LOG_NOTICE 5
#define LOG_INFO 6
#define LOG_DEBUG 7

void syslog(int priority, const char* format, ...) __attribute__((format(printf, 2, 3)));
