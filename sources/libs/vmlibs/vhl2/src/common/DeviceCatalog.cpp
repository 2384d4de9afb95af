/*
 * Builds, during static initialisation, a fixed table of USBDeviceFilter records and a catalogue
 * of DeviceCatalogEntry rows that point into it, then answers lookups by scanning that catalogue.
 * Each filter pairs a kind number with an interface-class string, an OS class name, a vendor ID
 * and a product ID. Each row groups one to three filters under a list of names and a product
 * value. familyVendorDriverFilter walks the rows in order, narrows them by productId and,
 * optionally, by the vendor of the row's first filter, then asks that row's firstFilterOfKind for
 * the vendor-driver kind. The two q7 references reach single filters by table index, so the
 * table's order is part of its contract.
 */
#include "vm/vhl2/DeviceCatalog.h"

// Keys, filters and catalogue live in this one file so that static initialisation builds
// them in this order: filters copy the keys, the catalogue points at the filters.

namespace VM::VHL2 {

// A filter built from a key goes through the std::string constructor and keeps its own copy of the
// text. Filters that name the same key therefore compare equal on interfaceClass without sharing
// storage. usbGuidKey is carried only by the two kind-0 filters, which back the first and third
// catalogue rows.
const std::string usbGuidKey = "usb-guid-magic";
// Every filter that uses hidGuidKey has kind 2, from the catch-all HID row down to the HID filter
// of each multi-filter product row.
const std::string hidGuidKey = "hid-guid-magic";
// Used only by kind-3 filters. Other kind-3 filters carry a braced GUID literal instead, and
// firstFilterOfKind never looks at interfaceClass, so either form is found the same way.
const std::string dfuGuidKey = "vmdfu-guid-magic";
const std::string iapGuidKey = "vmiap-guid-magic";
// Appears only as the third filter of the three-filter rows, after a kind-3 dfuGuidKey filter. A
// kind-3 search on those rows therefore returns the dfuGuidKey filter and never this one.
const std::string bdGuidKey = "vmbd-guid-magic";

// Stores a copy of the key or GUID string and replaces a null osClassName with an empty string, so
// the member never holds null. Table entries that name one of the key objects bind here directly.
// Braced string literals go to the const char* overload below, because the array-to-pointer
// conversion beats the user-defined conversion to std::string.
USBDeviceFilter::USBDeviceFilter(int32_t kind, const std::string& interfaceClass, const char* osClassName,
                                 uint16_t vendorId, uint16_t productId)
    : kind(kind), interfaceClass(interfaceClass), osClassName(osClassName ? osClassName : ""), vendorId(vendorId),
      productId(productId) {}

// Maps a null interfaceClass to an empty string before building the std::string, since
// constructing std::string from a null pointer is undefined. It then delegates, so both overloads
// share one initialisation. A table entry with a braced GUID literal lands here, copies the
// literal and ends up with the same fields the key form would give.
USBDeviceFilter::USBDeviceFilter(int32_t kind, const char* interfaceClass, const char* osClassName, uint16_t vendorId,
                                 uint16_t productId)
    : USBDeviceFilter(kind, std::string(interfaceClass ? interfaceClass : ""), osClassName, vendorId, productId) {}

// Scans the row's filters in listed order and returns the first whose kind equals the argument, or
// nullptr when none does or the row has no filters. Order therefore decides ties. The 0x05A0 row
// holds filters 18, 19 and 20 with kinds 2, 3 and 3, so asking for kind 3 returns filter 19, and
// filter 20 is unreachable through this call.
const USBDeviceFilter* DeviceCatalogEntry::firstFilterOfKind(int32_t kind) const {
    for (const USBDeviceFilter* filter : filters) {
        if (filter->kind == kind)
            return filter;
    }
    // Callers get nullptr rather than a default filter. For example, asking for kind 1 on any
    // two-filter product row returns nullptr, because those rows hold kinds 2 and 3.
    return nullptr;
}

// Returns the vendor-driver filter of the first row that matches family and, when given, vendorId;
// otherwise nullptr. The returned pointer refers into the static filter table and stays valid for
// the life of the program. Passing std::nullopt skips the vendor check entirely, while passing any
// value, even 0, turns it on.
const USBDeviceFilter* familyVendorDriverFilter(uint16_t family, std::optional<uint16_t> vendorId) {
    // Every call scans the rows in vector order. The catalogue is const and fixed, so the same
    // arguments always produce the same pointer.
    for (const DeviceCatalogEntry& entry : deviceCatalog) {
        // family is compared with the row's productId only. The productId stored inside each
        // filter is not consulted here, so whoever edits the table must keep row and filter values
        // in step.
        if (entry.productId != family)
            continue;
        // Only the vendor of the row's first filter is tested. In this file all filters within a
        // row share one vendor value, so this is the same as testing any of them. A row that mixed
        // vendors would be accepted or rejected on its first filter alone. front() needs a
        // non-empty filter list, and every row here has one.
        if (vendorId && entry.filters.front()->vendorId != *vendorId)
            continue;
        // A row that matches on product and vendor but has no vendor-driver filter does not end
        // the search. The loop moves on, so a later row with the same productId could still
        // answer. The first row that does hold one wins.
        if (const USBDeviceFilter* filter = entry.firstFilterOfKind(USBDeviceFilter::eKindVendorDriver))
            return filter;
    }
    // Reached when no row has this productId, when the vendor check rejected every such row, or
    // when none of them holds a vendor-driver filter.
    return nullptr;
}

namespace {

// Every filter appears in exactly one catalogue row.
const USBDeviceFilter filters[] = {
    {0, usbGuidKey, "IOUSBDevice", 0, 0},                                                         // 0
    {2, hidGuidKey, "IOHIDDevice", 0, 0},                                                         // 1
    {0, usbGuidKey, "IOUSBDevice", makerVendorId, 0},                                             // 2
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0},                                             // 3
    {1, "{B61E2109-439B-44C2-A54F-BBEC8BD8B86A}", "VelmoraAudioDriverA", makerVendorId, 0x0510},  // 4
    {1, "{FCD9F984-1B84-4674-B45E-1296E25EA35E}", "VelmoraAudioDriverB", makerVendorId, 0x0100},  // 5
    {1, "{B61E2109-439B-44C2-A54F-BBEC8BD8B86A}", "VelmoraAudioDriverA", makerVendorId, 0x03B0},  // 6
    {1, "{FCD9F984-1B84-4674-B45E-1296E25EA35E}", "VelmoraAudioDriverB", makerVendorId, 0x02F0},  // 7
    {1, "{B61E2109-439B-44C2-A54F-BBEC8BD8B86A}", "VelmoraAudioDriverA", makerVendorId, 0x05F0},  // 8
    {1, "{FCD9F984-1B84-4674-B45E-1296E25EA35E}", "VelmoraAudioDriverB", makerVendorId, 0x04E0},  // 9
    {1, "{B61E2109-439B-44C2-A54F-BBEC8BD8B86A}", "VelmoraAudioDriverA", makerVendorId, 0x02C0},  // 10
    {1, "{FCD9F984-1B84-4674-B45E-1296E25EA35E}", "VelmoraAudioDriverB", makerVendorId, 0x0360},  // 11
    {1, "{B61E2109-439B-44C2-A54F-BBEC8BD8B86A}", "VelmoraAudioDriverA", makerVendorId, 0x0200},  // 12
    {1, "{FCD9F984-1B84-4674-B45E-1296E25EA35E}", "VelmoraAudioDriverB", makerVendorId, 0x0400},  // 13
    {1, "{B61E2109-439B-44C2-A54F-BBEC8BD8B86A}", "VelmoraAudioDriverA", makerVendorId, 0x0280},  // 14
    {1, "{FCD9F984-1B84-4674-B45E-1296E25EA35E}", "VelmoraAudioDriverB", makerVendorId, 0x04C0},  // 15
    {1, "{B61E2109-439B-44C2-A54F-BBEC8BD8B86A}", "VelmoraAudioDriverA", makerVendorId, 0x0300},  // 16
    {1, "{FCD9F984-1B84-4674-B45E-1296E25EA35E}", "VelmoraAudioDriverB", makerVendorId, 0x04F0},  // 17
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x05A0},                                        // 18
    {3, dfuGuidKey, "IOUSBDevice", makerVendorId, 0x05A0},                                        // 19
    {3, bdGuidKey, "IOUSBDevice", makerVendorId, 0x05A0},                                         // 20
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x0370},                                        // 21
    {3, dfuGuidKey, "IOUSBDevice", makerVendorId, 0x0370},                                        // 22
    {3, bdGuidKey, "IOUSBDevice", makerVendorId, 0x0370},                                         // 23
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x0240},                                        // 24
    {3, dfuGuidKey, "IOUSBDevice", makerVendorId, 0x0240},                                        // 25
    {3, bdGuidKey, "IOUSBDevice", makerVendorId, 0x0240},                                         // 26
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x0580},                                        // 27
    {3, dfuGuidKey, "IOUSBDevice", makerVendorId, 0x0580},                                        // 28
    {3, bdGuidKey, "IOUSBDevice", makerVendorId, 0x0580},                                         // 29
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x01A0},                                        // 30
    {3, dfuGuidKey, "IOUSBDevice", makerVendorId, 0x01A0},                                        // 31
    {3, bdGuidKey, "IOUSBDevice", makerVendorId, 0x01A0},                                         // 32
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x01D0},                                        // 33
    {3, dfuGuidKey, "IOUSBDevice", makerVendorId, 0x01D0},                                        // 34
    {3, "{6AE42F0E-3937-48C2-96A6-19C006CE2209}", "IOUSBDevice", makerVendorId, 0x02D0},          // 35
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x02D0},                                        // 36
    {3, "{EF1B9044-40F1-4317-8870-4D017E42180B}", "IOUSBDevice", makerVendorId, 0x0250},          // 37
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x0250},                                        // 38
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x01F0},                                        // 39
    {3, dfuGuidKey, "IOUSBDevice", makerVendorId, 0x01F0},                                        // 40
    {3, dfuGuidKey, "IOUSBDevice", makerVendorId, 0x0310},                                        // 41
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x0310},                                        // 42
    {3, dfuGuidKey, "IOUSBDevice", makerVendorId, 0x0410},                                        // 43
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x0410},                                        // 44
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x0110},                                        // 45
    {3, "{6AE42F0E-3937-48C2-96A6-19C006CE2209}", "IOUSBDevice", makerVendorId, 0x0110},          // 46
    {3, "{EF1B9044-40F1-4317-8870-4D017E42180B}", "IOUSBDevice", makerVendorId, 0x03A0},          // 47
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x03A0},                                        // 48
    {3, "{EF1B9044-40F1-4317-8870-4D017E42180B}", "IOUSBDevice", makerVendorId, 0x03D0},          // 49
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x03D0},                                        // 50
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x0260},                                        // 51
    {3, dfuGuidKey, "IOUSBDevice", makerVendorId, 0x0260},                                        // 52
    {3, "{4E131064-C4AB-4F92-9B75-677E24A554A4}", "IOUSBDevice", makerVendorId, 0x0210},          // 53
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x0210},                                        // 54
    {3, "{ABC82B5D-5789-4E4B-BF9A-7C3EB5BA038D}", "IOUSBDevice", makerVendorId, 0x03F0},          // 55
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x03F0},                                        // 56
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x0270},                                        // 57
    {3, "{EF1B9044-40F1-4317-8870-4D017E42180B}", "IOUSBDevice", makerVendorId, 0x0270},          // 58
    {3, "{4E131064-C4AB-4F92-9B75-677E24A554A4}", "IOUSBDevice", makerVendorId, 0x0590},          // 59
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x0590},                                        // 60
    {3, dfuGuidKey, "IOUSBDevice", makerVendorId, 0x05C0},                                        // 61
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x05C0},                                        // 62
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x0530},                                        // 63
    {3, "{6AE42F0E-3937-48C2-96A6-19C006CE2209}", "IOUSBDevice", makerVendorId, 0x0530},          // 64
    {3, "{6AE42F0E-3937-48C2-96A6-19C006CE2209}", "IOUSBDevice", makerVendorId, 0x03C0},          // 65
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x03C0},                                        // 66
    {3, dfuGuidKey, "IOUSBDevice", makerVendorId, q7ProductId},                                   // 67
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, q7ProductId},                                   // 68
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x05E0},                                        // 69
    {3, "{4E131064-C4AB-4F92-9B75-677E24A554A4}", "IOUSBDevice", makerVendorId, 0x05E0},          // 70
    {3, "{EF1B9044-40F1-4317-8870-4D017E42180B}", "IOUSBDevice", makerVendorId, 0x05D0},          // 71
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x05D0},                                        // 72
    {3, "{ABC82B5D-5789-4E4B-BF9A-7C3EB5BA038D}", "IOUSBDevice", makerVendorId, 0x0480},          // 73
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x0480},                                        // 74
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x0320},                                        // 75
    {3, "{ABC82B5D-5789-4E4B-BF9A-7C3EB5BA038D}", "IOUSBDevice", makerVendorId, 0x0320},          // 76
    {3, "{ABC82B5D-5789-4E4B-BF9A-7C3EB5BA038D}", "IOUSBDevice", makerVendorId, 0x05B0},          // 77
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x05B0},                                        // 78
    {3, "{4E131064-C4AB-4F92-9B75-677E24A554A4}", "IOUSBDevice", makerVendorId, 0x02A0},          // 79
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x02A0},                                        // 80
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x0220},                                        // 81
    {3, "{ABC82B5D-5789-4E4B-BF9A-7C3EB5BA038D}", "IOUSBDevice", makerVendorId, 0x0220},          // 82
    {3, "{ABC82B5D-5789-4E4B-BF9A-7C3EB5BA038D}", "IOUSBDevice", makerVendorId, 0x0560},          // 83
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x0560},                                        // 84
    {3, "{4E131064-C4AB-4F92-9B75-677E24A554A4}", "IOUSBDevice", makerVendorId, 0x04D0},          // 85
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x04D0},                                        // 86
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x0120},                                        // 87
    {3, "{EF1B9044-40F1-4317-8870-4D017E42180B}", "IOUSBDevice", makerVendorId, 0x0120},          // 88
    {3, "{6AE42F0E-3937-48C2-96A6-19C006CE2209}", "IOUSBDevice", makerVendorId, 0x0520},          // 89
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x0520},                                        // 90
    {3, dfuGuidKey, "IOUSBDevice", makerVendorId, 0x0430},                                        // 91
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x0430},                                        // 92
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x0290},                                        // 93
    {3, "{4E131064-C4AB-4F92-9B75-677E24A554A4}", "IOUSBDevice", makerVendorId, 0x0290},          // 94
    {3, dfuGuidKey, "IOUSBDevice", makerVendorId, 0x04A0},                                        // 95
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x04A0},                                        // 96
    {3, "{6AE42F0E-3937-48C2-96A6-19C006CE2209}", "IOUSBDevice", makerVendorId, 0x0490},          // 97
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x0490},                                        // 98
    {2, hidGuidKey, "IOHIDDevice", makerVendorId, 0x04B0},                                        // 99
    {3, "{ABC82B5D-5789-4E4B-BF9A-7C3EB5BA038D}", "IOUSBDevice", makerVendorId, 0x04B0},          // 100
    {3, dfuGuidKey, "IOUSBDevice", makerVendorId, 0x0350},                                        // 101
    {3, "{EF1B9044-40F1-4317-8870-4D017E42180B}", "IOUSBDevice", makerVendorId, 0x0460},          // 102
    {3, "{4E131064-C4AB-4F92-9B75-677E24A554A4}", "IOUSBDevice", makerVendorId, 0x0380},          // 103
    {3, "{4E131064-C4AB-4F92-9B75-677E24A554A4}", "IOUSBDevice", makerVendorId, 0x01E0},          // 104
    {3, "{6AE42F0E-3937-48C2-96A6-19C006CE2209}", "IOUSBDevice", makerVendorId, 0x0570},          // 105
    {3, dfuGuidKey, "IOUSBDevice", makerVendorId, 0x0340},                                        // 106
};

}  // namespace

// Bound by reference to the table element rather than copied, so &q7DfuDriverFilter is the same
// pointer the Q7 catalogue row stores, and pointer comparisons against catalogue filters work. The
// index is positional. Inserting or removing a filter before index 67 would make this reference
// and the row's &filters[67] name a different filter unless both are updated.
const USBDeviceFilter& q7DfuDriverFilter = filters[67];
// Same rule for index 68, the kind-2 filter listed second in the Q7 row. These two references and
// that row must be changed together.
const USBDeviceFilter& q7HidFilter = filters[68];

// Rows hold pointers into the const filter table, whose elements have static storage, so the
// pointers stay valid for the whole run. Row order matters because familyVendorDriverFilter
// returns from the first qualifying row. Within each product row every filter repeats the row's
// product value; for example, the row listing 0x05A0 points at filters 18 to 20, all built with
// 0x05A0. Multi-filter rows carry the "in:64;out:64" string, while catch-all and single-filter
// rows carry nullptr in that position.
const std::vector<DeviceCatalogEntry> deviceCatalog = {
    {{"All USB devices", "usb", "USB"}, {&filters[0]}, 0, 0, 0, nullptr, 0, 0, {}, 0},
    {{"All HID devices", "hid", "HID"}, {&filters[1]}, 0, 0, 0, nullptr, 0, 0, {}, 0},
    {{"Velmora USB devices", "vmusb", "VMUSB"}, {&filters[2]}, 0, 0, 0, nullptr, 0, 0, {}, 0},
    {{"Velmora HID devices", "vmhid", "VMHID"}, {&filters[3]}, 0, 0, 0, nullptr, 0, 0, {}, 0},
    {{"Velmora Aurel A2", "aua2", "AUA2"}, {&filters[4]}, 0x0510, 0, 0, nullptr, 0, 0, {}, 0},
    {{"Velmora Cadra A3", "caa3", "CAA3"}, {&filters[5]}, 0x0100, 0, 0, nullptr, 0, 0, {}, 0},
    {{"Velmora Aurel A4", "aua4", "AUA4"}, {&filters[6]}, 0x03B0, 0, 0, nullptr, 0, 0, {}, 0},
    {{"Velmora Cadra A5", "caa5", "CAA5"}, {&filters[7]}, 0x02F0, 0, 0, nullptr, 0, 0, {}, 0},
    {{"Velmora Aurel A6", "aua6", "AUA6"}, {&filters[8]}, 0x05F0, 0, 0, nullptr, 0, 0, {}, 0},
    {{"Velmora Cadra A7", "caa7", "CAA7"}, {&filters[9]}, 0x04E0, 0, 0, nullptr, 0, 0, {}, 0},
    {{"Velmora Aurel A8", "aua8", "AUA8"}, {&filters[10]}, 0x02C0, 0, 0, nullptr, 0, 0, {}, 0},
    {{"Velmora Cadra A9", "caa9", "CAA9"}, {&filters[11]}, 0x0360, 0, 0, nullptr, 0, 0, {}, 0},
    {{"Velmora Aurel A10", "aua10", "AUA10"}, {&filters[12]}, 0x0200, 0, 0, nullptr, 0, 0, {}, 0},
    {{"Velmora Cadra A11", "caa11", "CAA11"}, {&filters[13]}, 0x0400, 0, 0, nullptr, 0, 0, {}, 0},
    {{"Velmora Aurel A12", "aua12", "AUA12"}, {&filters[14]}, 0x0280, 0, 0, nullptr, 0, 0, {}, 0},
    {{"Velmora Cadra A13", "caa13", "CAA13"}, {&filters[15]}, 0x04C0, 0, 0, nullptr, 0, 0, {}, 0},
    {{"Velmora Aurel A14", "aua14", "AUA14"}, {&filters[16]}, 0x0300, 0, 0, nullptr, 0, 0, {}, 0},
    {{"Velmora Cadra A15", "caa15", "CAA15"}, {&filters[17]}, 0x04F0, 0, 0, nullptr, 0, 0, {}, 0},
    {{"Orvex Marvolt X1", "max1", "MAX1"},
     {&filters[18], &filters[19], &filters[20]},
     0x05A0,
     0,
     0,
     "in:64;out:64",
     0,
     0,
     {},
     0},
    {{"Orvex Tessan X2", "tex2", "TEX2"},
     {&filters[21], &filters[22], &filters[23]},
     0x0370,
     0,
     0,
     "in:64;out:64",
     0,
     0,
     {},
     0},
    {{"Orvex Kelvar X3", "kex3", "KEX3"},
     {&filters[24], &filters[25], &filters[26]},
     0x0240,
     0,
     0,
     "in:64;out:64",
     0,
     0,
     {},
     0},
    {{"Orvex Duvin X4", "dux4", "DUX4"},
     {&filters[27], &filters[28], &filters[29]},
     0x0580,
     0,
     0,
     "in:64;out:64",
     0,
     0,
     {},
     0},
    {{"Orvex Ostra X5", "osx5", "OSX5"},
     {&filters[30], &filters[31], &filters[32]},
     0x01A0,
     0,
     0,
     "in:64;out:64",
     0,
     0,
     {},
     0},
    {{"Orvex Marvolt C1", "mac1", "MAC1"}, {&filters[33], &filters[34]}, 0x01D0, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Tessan C2", "tec2", "TEC2"}, {&filters[35], &filters[36]}, 0x02D0, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Kelvar C3", "kec3", "KEC3"}, {&filters[37], &filters[38]}, 0x0250, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Duvin C4", "duc4", "DUC4"}, {&filters[39], &filters[40]}, 0x01F0, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Ostra C5", "osc5", "OSC5"}, {&filters[41], &filters[42]}, 0x0310, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Pallec C6", "pac6", "PAC6"}, {&filters[43], &filters[44]}, 0x0410, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Rimon C7", "ric7", "RIC7"}, {&filters[45], &filters[46]}, 0x0110, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Sarde C8", "sac8", "SAC8"}, {&filters[47], &filters[48]}, 0x03A0, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Marvolt C9", "mac9", "MAC9"}, {&filters[49], &filters[50]}, 0x03D0, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Tessan C10", "tec10", "TEC10"}, {&filters[51], &filters[52]}, 0x0260, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Kelvar C11", "kec11", "KEC11"}, {&filters[53], &filters[54]}, 0x0210, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Duvin C12", "duc12", "DUC12"}, {&filters[55], &filters[56]}, 0x03F0, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Ostra C13", "osc13", "OSC13"}, {&filters[57], &filters[58]}, 0x0270, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Pallec C14", "pac14", "PAC14"}, {&filters[59], &filters[60]}, 0x0590, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Rimon C15", "ric15", "RIC15"}, {&filters[61], &filters[62]}, 0x05C0, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Sarde C16", "sac16", "SAC16"}, {&filters[63], &filters[64]}, 0x0530, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Marvolt C17", "mac17", "MAC17"}, {&filters[65], &filters[66]}, 0x03C0, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Marvolt Q7", "omq7", "OMQ7", "VM-Q7"},
     {&filters[67], &filters[68]},
     q7ProductId,
     0,
     0,
     "in:64;out:64",
     0,
     0,
     {},
     0},
    {{"Orvex Kelvar C19", "kec19", "KEC19"}, {&filters[69], &filters[70]}, 0x05E0, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Duvin C20", "duc20", "DUC20"}, {&filters[71], &filters[72]}, 0x05D0, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Ostra C21", "osc21", "OSC21"}, {&filters[73], &filters[74]}, 0x0480, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Pallec C22", "pac22", "PAC22"}, {&filters[75], &filters[76]}, 0x0320, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Rimon C23", "ric23", "RIC23"}, {&filters[77], &filters[78]}, 0x05B0, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Sarde C24", "sac24", "SAC24"}, {&filters[79], &filters[80]}, 0x02A0, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Marvolt C25", "mac25", "MAC25"}, {&filters[81], &filters[82]}, 0x0220, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Tessan C26", "tec26", "TEC26"}, {&filters[83], &filters[84]}, 0x0560, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Kelvar C27", "kec27", "KEC27"}, {&filters[85], &filters[86]}, 0x04D0, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Duvin C28", "duc28", "DUC28"}, {&filters[87], &filters[88]}, 0x0120, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Ostra C29", "osc29", "OSC29"}, {&filters[89], &filters[90]}, 0x0520, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Pallec C30", "pac30", "PAC30"}, {&filters[91], &filters[92]}, 0x0430, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Rimon C31", "ric31", "RIC31"}, {&filters[93], &filters[94]}, 0x0290, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Sarde C32", "sac32", "SAC32"}, {&filters[95], &filters[96]}, 0x04A0, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Marvolt C33", "mac33", "MAC33"}, {&filters[97], &filters[98]}, 0x0490, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Tessan C34", "tec34", "TEC34"}, {&filters[99], &filters[100]}, 0x04B0, 0, 0, "in:64;out:64", 0, 0, {}, 0},
    {{"Orvex Duvin B1", "dub1", "DUB1"}, {&filters[101]}, 0x0350, 0, 0, nullptr, 0, 0, {}, 0},
    {{"Orvex Ostra B2", "osb2", "OSB2"}, {&filters[102]}, 0x0460, 0, 0, nullptr, 0, 0, {}, 0},
    {{"Orvex Pallec B3", "pab3", "PAB3"}, {&filters[103]}, 0x0380, 0, 0, nullptr, 0, 0, {}, 0},
    {{"Orvex Rimon B4", "rib4", "RIB4"}, {&filters[104]}, 0x01E0, 0, 0, nullptr, 0, 0, {}, 0},
    {{"Orvex Sarde B5", "sab5", "SAB5"}, {&filters[105]}, 0x0570, 0, 0, nullptr, 0, 0, {}, 0},
    {{"Orvex Marvolt B6", "mab6", "MAB6"}, {&filters[106]}, 0x0340, 0, 0, nullptr, 0, 0, {}, 0},
};

}  // namespace VM::VHL2
