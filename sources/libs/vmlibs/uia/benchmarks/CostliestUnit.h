#pragma once
// What a weight benchmark ends with: the kind of work that took the most
// nanoseconds a unit of what the meter charged it, and what the whole work
// total would take at that rate beside the clock behind it. The units are to
// decide, the clock only to catch what no weight foresaw: spent at the
// costliest weight, the total should take at most half the clock here.

#include "vm/uia/InputBudget.h"

#include <cstdint>
#include <cstdio>
#include <string>

class CostliestUnit {
public:
    // A kind of work that took `nanoseconds` for `units` charged; its
    // nanoseconds a unit, or 0 when it was charged nothing.
    double add(const std::string& kind, double nanoseconds, double units) {
        if (units <= 0)
            return 0;
        const double perUnit = nanoseconds / units;
        if (perUnit > m_perUnit) {
            m_perUnit = perUnit;
            m_kind = kind;
        }
        return perUnit;
    }

    void print() const {
        using namespace VM::UIA::InputBudget;
        const double seconds = static_cast<double>(kSkinWorkUnits) * m_perUnit / 1e9;
        const double share =
            static_cast<double>(kSkinWorkUnits) * m_perUnit / static_cast<double>(kSkinWorkNanoseconds);
        std::printf(
            "\nthe whole work total at the costliest weight here (%s, %.2f ns a unit): %.1f s, %.2f of the clock\n",
            m_kind.c_str(), m_perUnit, seconds, share);
    }

private:
    std::string m_kind = "nothing charged";
    double m_perUnit = 0;
};
