/* What the interposed C library calls ask of the emulated devices. Every call
 * answers 0 or a negative error number unless it says otherwise. */
#ifndef VEXO_CAMERA_EMU_API_H
#define VEXO_CAMERA_EMU_API_H

#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The node number when the path names an emulated node ("/dev/videoN", also
 * under VEXO_SYSROOT), else -1. */
int vexo_emu_node_of_path(const char* path);
/* Opens an emulated node: a new descriptor, or a negative error number. */
int vexo_emu_open(int node, int flags);
/* 1 when the descriptor is an emulated device. */
int vexo_emu_is_device(int fd);
/* Forgets the descriptor (the caller closes it). */
void vexo_emu_close(int fd);
int vexo_emu_ioctl(int fd, unsigned long request, void* arg);
/* The descriptor that holds the device's buffer memory, or -1. */
int vexo_emu_buffer_fd(int fd, size_t length, off_t offset);
/* Mappings of the buffer memory, noted for the log. */
void vexo_emu_note_map(void* address, size_t length);
void vexo_emu_note_unmap(void* address, size_t length);
/* The n-th emulated node's number, or -1 past the last. */
int vexo_emu_listed_node(int n);

#ifdef __cplusplus
}
#endif

#endif
