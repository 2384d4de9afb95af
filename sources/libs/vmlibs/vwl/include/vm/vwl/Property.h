#pragma once
// Units that travel with every style value.

namespace VM::VWL {

struct Property {
    enum eUnit {
        UnitNone = 0,     // a plain number, or a value without a unit tag
        UnitPixels = 1,   // "px"
        UnitPercent = 2,  // "%"
        UnitBool = 3,     // "true" or "false"
        UnitURL = 4,      // url("...")
        UnitWord = 5,     // a bare word such as "center" or "no"
        UnitColor = 6,    // rgb, rgba or #hex
        UnitFont = 7,     // made by the sheet loader
        UnitPicture = 8,  // made by the sheet loader
        UnitPoint = 9,    // made by the sheet loader
    };
};

}  // namespace VM::VWL
