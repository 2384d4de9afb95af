/*
 * Checks the shape of the global device catalogue: how many rows and filters it holds, that no
 * filter pointer is listed twice, how the filters split by kind and by vendor-driver interface
 * key, and which filters the row found from a DFU-mode product id holds. Both tests only read
 * deviceCatalog, so they need no fixture and no order.
 */
#include "vm/vhl2/DeviceCatalog.h"
#include "vm/vhl2/DeviceGuids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace VM::VHL2 {
namespace {

TEST(DeviceCatalog, HoldsSixtyThreeRowsOverOneHundredAndSevenFilters) {
    ASSERT_EQ(deviceCatalog.size(), 63u);
    std::set<const USBDeviceFilter*> filters;
    // Indexed by filter->kind, so this expects kinds 0 to 3; the four totals checked below add up
    // to 2 + 14 + 41 + 50 = 107, the number of distinct filters.
    int kinds[4] = {};
    std::map<std::string, int> vendorDriverClasses;
    for (const DeviceCatalogEntry& row : deviceCatalog) {
        EXPECT_FALSE(row.filters.empty()) << row.names.front();
        for (const USBDeviceFilter* filter : row.filters) {
            // insert().second is false for a pointer already seen, so a filter shared by two rows,
            // or listed twice in one row, fails here.
            EXPECT_TRUE(filters.insert(filter).second) << row.names.front();
            ++kinds[filter->kind];
            // Any class text starting with a brace is counted under "literal", so the three keys
            // checked below give 16 + 5 + 29 = 50, which is kinds[3], the vendor-driver count.
            if (filter->kind == USBDeviceFilter::eKindVendorDriver)
                ++vendorDriverClasses[filter->interfaceClass.front() == '{' ? "literal" : filter->interfaceClass];
            // A row with productId 0 is not checked against its filters' ids.
            if (row.productId != 0) {
                EXPECT_EQ(filter->vendorId, makerVendorId) << row.names.front();
                EXPECT_EQ(filter->productId, row.productId) << row.names.front();
            }
        }
    }
    EXPECT_EQ(vendorDriverClasses[dfuGuidKey], 16);
    EXPECT_EQ(vendorDriverClasses[bdGuidKey], 5);
    EXPECT_EQ(vendorDriverClasses["literal"], 29);
    EXPECT_EQ(vendorDriverClasses.size(), 3u);  // nothing uses the second driver's key
    EXPECT_EQ(filters.size(), 107u);
    EXPECT_EQ(kinds[0], 2);
    EXPECT_EQ(kinds[1], 14);
    EXPECT_EQ(kinds[2], 41);
    EXPECT_EQ(kinds[3], 50);
}

TEST(DeviceCatalog, FindsTheControllerByItsDfuModeProductFamily) {
    // productFamily must map the DFU-mode id back to the runtime id that the row stores; otherwise
    // find_if has nothing to match.
    const uint16_t family = productFamily(q7DfuProductId);
    ASSERT_EQ(family, q7ProductId);
    const auto row = std::find_if(deviceCatalog.begin(), deviceCatalog.end(),
                                  [&](const DeviceCatalogEntry& entry) { return entry.productId == family; });
    ASSERT_NE(row, deviceCatalog.end());
    ASSERT_EQ(row->filters.size(), 2u);
    EXPECT_EQ(row->filters[0], &q7DfuDriverFilter);
    EXPECT_EQ(row->filters[1], &q7HidFilter);
    // Returns the first filter of that kind in row order, which is filters[0] here.
    const USBDeviceFilter* dfu = row->firstFilterOfKind(USBDeviceFilter::eKindVendorDriver);
    ASSERT_NE(dfu, nullptr);
    EXPECT_EQ(dfu->interfaceClass, dfuGuidKey);
    EXPECT_EQ(dfu->vendorId, makerVendorId);
    EXPECT_EQ(dfu->productId, q7ProductId);
    EXPECT_EQ(q7HidFilter.kind, USBDeviceFilter::eKindHid);
    EXPECT_EQ(q7HidFilter.osClassName, "IOHIDDevice");
}

}  // namespace
}  // namespace VM::VHL2
