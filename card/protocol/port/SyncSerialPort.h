/* A serial port: raw 8N1 over termios, non-blocking. */
#ifndef QUENVO_SYNC_SERIAL_PORT_H
#define QUENVO_SYNC_SERIAL_PORT_H

#define QUENVO_API __attribute__((visibility("default")))

class CSyncSerialPort {
public:
    CSyncSerialPort();
    virtual ~CSyncSerialPort();
    CSyncSerialPort(const CSyncSerialPort&) = delete;
    CSyncSerialPort& operator=(const CSyncSerialPort&) = delete;

    /* Opens the device at path (prefixed with VEXO_SYSROOT when that is set)
     * at the given rate; the descriptor, or -1. */
    QUENVO_API long OpenPort(const char* path, long baud);
    /* One write of the whole buffer: the count written (maybe short), -1 on
     * error, -2 when closed. */
    QUENVO_API long WritePort(const unsigned char* buffer, long length);
    /* One read of up to 4096 bytes: the count, 0, -1 (an error, or no data
     * within a short wait), -2 when closed. */
    QUENVO_API long ReadPort(unsigned char* buffer);
    QUENVO_API void ClosePort();

    /* Moves the open descriptor to a higher number; the new one, or -1
     * (the port is then closed). */
    long Renumber();
    long fd() const { return fd_; }

private:
    long fd_ = -1;
};

#endif
