#pragma once
// Mach messages between threads of the process: a message is a
// mach_msg_header_t followed by its body, queued on the destination port in
// the order sent.
//
// Departures from the platform: mach_msg only sends (MACH_RCV_MSG answers
// KERN_NOT_SUPPORTED; a port's messages are received through its
// CFMachPort); a send never blocks, so a full queue answers
// MACH_SEND_NO_BUFFER at once; ports in the message body are not carried as
// rights. The receiver sees msgh_size, msgh_local_port (the port it arrived
// on) and msgh_remote_port (the sender's msgh_local_port) as on the
// platform; msgh_bits arrive as sent.

#include <mach/kern_return.h>
#include <mach/port.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned int mach_msg_bits_t;
typedef natural_t mach_msg_size_t;
typedef integer_t mach_msg_id_t;
typedef integer_t mach_msg_option_t;
typedef natural_t mach_msg_timeout_t;
typedef natural_t mach_msg_type_name_t;
typedef natural_t mach_msg_type_number_t;
typedef kern_return_t mach_msg_return_t;

typedef struct {
  mach_msg_bits_t msgh_bits;
  mach_msg_size_t msgh_size;
  mach_port_t msgh_remote_port;
  mach_port_t msgh_local_port;
  mach_port_name_t msgh_voucher_port;
  mach_msg_id_t msgh_id;
} mach_msg_header_t;

// Dispositions: what a send does with the right a header names.
#define MACH_MSG_TYPE_MOVE_RECEIVE 16
#define MACH_MSG_TYPE_MOVE_SEND 17
#define MACH_MSG_TYPE_MOVE_SEND_ONCE 18
#define MACH_MSG_TYPE_COPY_SEND 19
#define MACH_MSG_TYPE_MAKE_SEND 20
#define MACH_MSG_TYPE_MAKE_SEND_ONCE 21

#define MACH_MSGH_BITS_REMOTE_MASK 0x0000001fu
#define MACH_MSGH_BITS_LOCAL_MASK 0x00001f00u
#define MACH_MSGH_BITS(remote, local) ((remote) | ((local) << 8))
#define MACH_MSGH_BITS_REMOTE(bits) ((bits)&MACH_MSGH_BITS_REMOTE_MASK)
#define MACH_MSGH_BITS_LOCAL(bits) (((bits)&MACH_MSGH_BITS_LOCAL_MASK) >> 8)

#define MACH_MSG_OPTION_NONE 0x00000000
#define MACH_SEND_MSG 0x00000001
#define MACH_RCV_MSG 0x00000002
#define MACH_SEND_TIMEOUT 0x00000010
#define MACH_MSG_TIMEOUT_NONE ((mach_msg_timeout_t)0)

#define MACH_MSG_SUCCESS 0x00000000
#define MACH_SEND_INVALID_DATA 0x10000002
#define MACH_SEND_INVALID_DEST 0x10000003
#define MACH_SEND_MSG_TOO_SMALL 0x10000008
#define MACH_SEND_TOO_LARGE 0x1000000a
#define MACH_SEND_NO_BUFFER 0x1000000d
#define MACH_SEND_INVALID_HEADER 0x10000010
#define MACH_RCV_INVALID_NAME 0x10004002
#define MACH_RCV_TIMED_OUT 0x10004003

// Sends the send_size bytes at msg to msgh_remote_port, which the task
// must hold a send right to (MACH_MSG_TYPE_COPY_SEND) or the receive right
// of (MACH_MSG_TYPE_MAKE_SEND). send_size is a multiple of 4, at least the
// header, at most the platform's maximum (PlatformMach/PortReceiver.h) and
// equal to msgh_size. A name that never was a port, or whose port is gone,
// answers MACH_SEND_INVALID_DEST. rcv_size, rcv_name, timeout and notify
// are not used.
__attribute__((visibility("default"))) mach_msg_return_t mach_msg(
    mach_msg_header_t* msg, mach_msg_option_t option, mach_msg_size_t send_size,
    mach_msg_size_t rcv_size, mach_port_name_t rcv_name, mach_msg_timeout_t timeout,
    mach_port_name_t notify);

#ifdef __cplusplus
}
#endif
