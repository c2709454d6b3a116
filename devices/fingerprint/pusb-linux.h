/* USB access through the Linux usbfs device files, without a USB library:
 * a device found by vendor and product id in the usbfs tree, and the usbfs
 * requests as ioctls on its file. Each request returns the system call's
 * result (0 or a byte count on success, negative on failure) unless said
 * otherwise. */
#ifndef PELO_PUSB_LINUX_H
#define PELO_PUSB_LINUX_H

#include "serial.h"  // PELO_API

struct pusb_device;    // an open usbfs device file
struct pusb_endpoint;  // a device and the low 4 bits of an endpoint number
typedef struct pusb_device* pusb_device_t;
typedef struct pusb_endpoint* pusb_endpoint_t;

/* Bulk transfers with a time-out move at most this many bytes a request. */
constexpr int kPusbBlock = 4096;

extern "C" {
/* Which tree pusb_search_open searches: 0 "/proc/bus/usb" (the initial
 * value), any other value "/dev/bus/usb". */
PELO_API void usbsetpath(int style);
/* The first device file of the tree whose device descriptor has these ids,
 * open; null when none. */
PELO_API pusb_device_t pusb_search_open(int vendorId, int productId);
PELO_API pusb_device_t pusb_open(const char* path);
PELO_API int pusb_close(pusb_device_t dev);
PELO_API int pusb_control_msg(pusb_device_t dev, int requestType, int request, int value, int index,
                              unsigned char* buffer, int length, int timeoutMs);
PELO_API int pusb_set_configuration(pusb_device_t dev, int configuration);
PELO_API int pusb_connectInfo(pusb_device_t dev, int number);
PELO_API int pusb_clr_halt(pusb_device_t dev, unsigned int endpoint);
PELO_API int pusb_connect(pusb_device_t dev);
PELO_API int pusb_disconnect(pusb_device_t dev);
PELO_API int pusb_reset(pusb_device_t dev);
/* A timed bulk write of length bytes to the endpoint's low 4 bits, 1000 ms
 * a block. */
PELO_API int pusb_test(pusb_device_t dev, int endpoint, unsigned char* buffer, int length);
PELO_API int pusb_set_interface(pusb_device_t dev, int interface, int alternate);
PELO_API pusb_endpoint_t pusb_endpoint_open(pusb_device_t dev, int endpoint);
/* Bulk transfers on the endpoint (reads add the direction bit 0x80): in
 * blocks of kPusbBlock with the time-out, or as one URB when it is 0. The
 * byte count moved, or the first failure. */
PELO_API int pusb_endpoint_write(pusb_endpoint_t ep, const unsigned char* buffer, int length, int timeoutMs);
PELO_API int pusb_endpoint_read(pusb_endpoint_t ep, unsigned char* buffer, int length, int timeoutMs);
PELO_API int pusb_endpoint_close(pusb_endpoint_t ep);
PELO_API int pusb_claim_interface(pusb_device_t dev, int interface);
PELO_API int pusb_release_interface(pusb_device_t dev, int interface);
/* USBDEVFS_IOCTL: request with its data to the driver bound to interface. */
PELO_API int pusb_ioctl(pusb_device_t dev, int interface, int request, void* data);
}

#endif
