#!/usr/bin/python3
"""Prints every two-byte GBK code (lead 0x81-0xFE, trail 0x40-0x7E and
0x80-0xFE) with the UCS-2 code Python's gb18030 codec (GB 18030, 2000
edition) gives it, one "GBKHEX UCSHEX" a line: the oracle of the library's
pair table."""
for lead in range(0x81, 0xFF):
    for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFF)):
        print("%02X%02X %04X" % (lead, trail, ord(bytes([lead, trail]).decode("gb18030"))))
