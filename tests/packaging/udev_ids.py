#!/usr/bin/env python3
"""Checks that the installed udev rules name exactly the USB devices the code
drives: udev_ids.py SOURCE-DIR RULES-DIR.

Each rules file stands for the devices of one deliverable. Its vendor and
product ids must be the ones read here from the code's own device tables and
constants (the backend's device list, the drivers' tables and model builds,
the device libraries' id constants, the card stack's USB port texts): a device
added to a table without a rule, or a rule left behind by a removed device,
fails. A source that yields no id fails too, so that a table moved elsewhere
is noticed rather than read as empty.
"""
import pathlib
import re
import sys

source, rules_dir = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
HEX4 = r"(0x[0-9A-Fa-f]{4})"
failures = []


def text(path):
    return (source / path).read_text(encoding="utf-8")


def pair(vendor, product):
    return (f"{int(vendor, 16):04x}", f"{int(product, 16):04x}")


def constants():
    """The scanner code's named ids: constexpr uint16_t NAME = 0xNNNN;"""
    found = {}
    for path in (source / "scanner").rglob("*.h"):
        for name, value in re.findall(r"constexpr\s+uint16_t\s+(\w+)\s*=\s*" + HEX4, path.read_text()):
            found[name] = value
    return found


def value(word, named):
    return word if word.startswith("0x") else named[word]


def device_list(path):
    """The backend's device list: "model" vid pid ..."""
    return {pair(v, p) for v, p in re.findall(r'^"[^"]+"\s+([0-9A-Fa-f]{4})\s+([0-9A-Fa-f]{4})', text(path), re.M)}


def lld_table(path):
    """The low-level driver's rows: CDeviceDescription(LINK_USB, "name", &Class::Create, vid, pid[, vid2, pid2])."""
    named = constants()
    ids = set()
    for args in re.findall(r"CDeviceDescription\(LINK_USB,\s*\"[^\"]*\",\s*&\w+::Create,\s*([^)]*)\)", text(path)):
        words = [w.strip() for w in args.split(",")]
        for v, p in zip(words[0::2], words[1::2]):
            ids.add(pair(value(v, named), value(p, named)))
    return ids


def driver_builds(path):
    """The driver interface library's model builds, each with its product id
    under the vendor id of the table row (DeviceTable.cpp) and the default
    models of the table itself."""
    named = constants()
    table = text("scanner/driver/DeviceTable.cpp")
    vendor = re.search(r"CDeviceDescription\(LINK_USB,[^,]+,[^,]+,\s*(\w+),\s*OVRDRV_PRODUCT_ID\)", table).group(1)
    products = re.findall(r"ovrdrv_model_build\(\s*\w+\s+\w+\s+" + HEX4, text(path))
    products += re.findall(r"#define\s+OVRDRV_PRODUCT_ID\s+" + HEX4, table)
    return {pair(value(vendor, named), p) for p in products}


def id_reader(path):
    """The ID-card reader's USB kinds: kKinds[] = {{kind, vid, pid}, ...};"""
    block = re.search(r"kKinds\[\d*\]\s*=\s*\{(.*?)\};", text(path), re.S)
    rows = re.findall(r"\{\s*\d+\s*,\s*" + HEX4 + r"\s*,\s*" + HEX4 + r"\s*\}", block.group(1)) if block else []
    return {pair(v, p) for v, p in rows}


def fingerprint(path):
    """The fingerprint module's forms: SU_VENDOR = vid; SU_PRODUCT = pid;"""
    rows = re.findall(r"SU_VENDOR\s*=\s*" + HEX4 + r";\s*(?:int\s+)?SU_PRODUCT\s*=\s*" + HEX4, text(path))
    return {pair(v, p) for v, p in rows}


def hid_reader(path):
    """The HID reader: kVendor = vid, kProduct = pid"""
    return {pair(v, p) for v, p in re.findall(r"kVendor\s*=\s*" + HEX4 + r",\s*kProduct\s*=\s*" + HEX4, text(path))}


def usb_port_texts(pattern):
    """The card stack's USB port texts "VVVVPPPP" that the pattern finds."""
    def read(path):
        return {pair(t[:4], t[4:]) for t in re.findall(pattern, text(path))}
    return read


def settings_usb_ports(path):
    """The sections of the shipped "Cardeon.ini" whose PortType is USB."""
    ids = set()
    for section in re.split(r"^\[", text(path), flags=re.M):
        if re.search(r"^PortType=USB\s*$", section, re.M):
            ids |= {pair(t[:4], t[4:]) for t in re.findall(r"^PortPara=([0-9A-Fa-f]{8})\s*$", section, re.M)}
    return ids


FAMILIES = {
    "59-vexo-scanners.rules": [
        ("sane/config/DeviceList_vexo_adv.conf", device_list),
        ("scanner/lld/CDeviceDescription.cpp", lld_table),
        ("scanner/driver/CMakeLists.txt", driver_builds),
    ],
    "60-vexo-idreader.rules": [("devices/idreader/UsbReaders.cpp", id_reader)],
    "60-vexo-fingerprint.rules": [("devices/fingerprint/WmkDevice.cpp", fingerprint)],
    "60-vexo-hidreader.rules": [("devices/hidreader/HidTransport.cpp", hid_reader)],
    "60-vexo-card-terminals.rules": [
        ("cardtool/LibraryBinding.cpp", usb_port_texts(r'ssOpenDevice\("(?:USB|AUTO)",\s*"([0-9A-Fa-f]{8})"')),
        ("card/front/device/DeviceOpen.cpp", usb_port_texts(r'kGa467Reader\[\]\s*=\s*"([0-9A-Fa-f]{8})"')),
        ("card/front/Cardeon.ini", settings_usb_ports),
        ("card/protocol/terminal/framed/Telvane.cpp", usb_port_texts(r'kPinPadPortPara\[\]\s*=\s*"([0-9A-Fa-f]{8})"')),
        ("card/platform/keyboard/PinPad.cpp", usb_port_texts(r'"PinPadPortPara",\s*"([0-9A-Fa-f]{8})"')),
    ],
}


def rule_ids(path):
    ids = set()
    for line in path.read_text().splitlines():
        if line.lstrip().startswith("#"):
            continue
        match = re.search(r'ATTR\{idVendor\}=="([^"]*)".*ATTR\{idProduct\}=="([^"]*)"', line)
        if not match:
            continue
        vendor, product = match.groups()
        if not re.fullmatch(r"[0-9a-f]{4}", vendor) or not re.fullmatch(r"[0-9a-f]{4}", product):
            failures.append(f"{path.name}: {vendor}:{product} is not as sysfs writes ids (four lower-case digits)")
        ids.add((vendor.lower(), product.lower()))
    return ids


installed = {p.name: p for p in rules_dir.glob("*.rules")}
if set(installed) != set(FAMILIES):
    failures.append(f"installed rules {sorted(installed)} are not {sorted(FAMILIES)}")
for name, sources in FAMILIES.items():
    expected = set()
    for path, read in sources:
        try:
            ids = read(path)
        except (OSError, AttributeError, KeyError) as error:
            ids, why = set(), f" ({error!r})"
        else:
            why = ""
        if not ids:
            failures.append(f"{name}: read no USB id from {path}{why}: has its table moved?")
        expected |= ids
    if name not in installed:
        continue
    named = rule_ids(installed[name])
    for vendor, product in sorted(expected - named):
        failures.append(f"{name}: the code drives {vendor}:{product}, the rules do not name it")
    for vendor, product in sorted(named - expected):
        failures.append(f"{name}: names {vendor}:{product}, which the code does not drive")
    print(f"{name}: {' '.join(f'{v}:{p}' for v, p in sorted(named))}")

for failure in failures:
    print("udev_ids:", failure, file=sys.stderr)
sys.exit(1 if failures else 0)
