/* The fingerprint library's serial port: one raw port at a time, opened with
 * the requested speed and framing, read with a fixed 2-second wait, and a
 * file sender that drains the port's input by SIGIO while it sends. */
#ifndef PELO_SERIAL_H
#define PELO_SERIAL_H

#include <termios.h>

#define PELO_API __attribute__((visibility("default")))

extern "C" {
/* Opens device (used as given) for reading and writing, non-blocking and
 * without becoming its controlling terminal, and applies the settings:
 * 0, -1 when it cannot be opened or the settings cannot be applied (the
 * port is then closed again). stopbits "2" gives two stop bits, anything
 * else one; parity 'N', 'O', 'E' (anything else: none). */
PELO_API int OpenComPort(const char* device, int baud, int databits, const char* stopbits, char parity);
/* Restores the settings found at the open once the output has drained, and
 * closes the port. */
PELO_API void CloseComPort(void);
/* Discards unread input and unsent output: the tcflush result. */
PELO_API int ClearComPort(void);
/* Waits up to 2 seconds for data, then reads up to n bytes once: the count,
 * or -1 when the port is closed, nothing came or the read failed. */
PELO_API int ReadComPort(void* data, int n);
/* Writes all n bytes: n, or -1 when the port is closed or a write failed
 * (the unsent output is then discarded). */
PELO_API int WriteComPort(const unsigned char* data, int n);
/* Sends the file through the port in chunks of 1024 bytes while a SIGIO
 * handler drops what the other side sends; the port's flags and the SIGIO
 * action are put back before it returns. 0 when all went out, else -1. */
PELO_API int SendFile(const char* path, int unused);
/* Installs the SIGIO handler and switches the port to signal-driven input
 * owned by this process: 0, or -1. */
PELO_API int SetPortSig(void);
/* The baud of the output speed applied at the last open (9600 for a speed
 * outside the table). */
PELO_API int GetBaudrate(void);
}

/* Discards unread input only (tcflush TCIFLUSH): what was written stays. */
int DiscardComInput(void);

/* The SIGIO handler: reads what is waiting on the port, without waiting,
 * and drops it. */
void signal_handler_IO(int signal);

/* The baud-to-speed table (B9600 for a baud it lacks) and its inverse. */
speed_t BAUDRATE(int baud);
int _BAUDRATE(speed_t speed);

#endif
