// Selector specificity, and the ancestor walk checked against a brute-force
// matcher on many small random trees and selectors.

#include "StyleModelTree.h"
#include "StyleTestSupport.h"

#include "vm/vwl/SelectorMatching.h"
#include "vm/vwl/StyleParser2.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace VM::VWL {
namespace {

using Testing::ModelNode;
using Testing::ModelTree;

Selector parseSelector(const std::string& text) {
    StyleParser2 parser;
    EXPECT_TRUE(parser.processString((text + " { a: 1 }").c_str())) << text;
    EXPECT_EQ(1u, parser.rules().size()) << text;
    return parser.rules().empty() ? Selector() : parser.rules()[0].selectors.at(0);
}

TEST(SelectorSpecificityTest, IdsOutweighClassesAttributesStatesAndTypes) {
    struct Case {
        const char* selector;
        std::uint32_t specificity;
    };
    const Case cases[] = {
        {"*", 0},
        {"Button", 1},
        {"*:over", 256},
        {"*.FirmwareUpdaterMainWidget", 0x10000},
        {"Button.c", 0x10001},
        {"Button#FirmwareUpdaterButtonAction", 0x1000001},
        {"Button#FirmwareUpdaterButtonAction:over", 0x1000101},
        {"Button#FirmwareUpdaterButtonAction:selected:over", 0x1000201},
        {"Button#a:!enabled", 0x1000101},
        // Distinct attribute names count, not conditions.
        {"Item[step=S1][step^=S][kind=x]", 1 + 2 * 16},
        // Ancestors add their parts; their states are not kept.
        {"Bar#top Button", 0x1000002},
        {"Bar.panel#top:over Scrollbar::Button[step=S1]:down", 0x1010001 + 1 + 1 + 16 + 256},
        {"tree<Bar>", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.specificity, parseSelector(c.selector).specificity()) << c.selector;
}

// A bar answers its direction, compared with "true"/"yes" whatever the
// operator ("!=" included); anything else has no such attribute, which never
// matches.
TEST(SelectorAttributeTest, IsHorizontalComparesWithTrueOrYes) {
    struct Case {
        const char* selector;
        std::optional<bool> horizontal;
        bool matches;
    };
    const Case cases[] = {
        {"*[isHorizontal=true]", true, true},           {"*[isHorizontal=yes]", true, true},
        {"*[isHorizontal^=no]", true, false},           {"*[isHorizontal=false]", false, true},
        {"*[isHorizontal!=true]", true, true},          {"*[isHorizontal=true]", false, false},
        {"*[isHorizontal=false]", std::nullopt, false},
    };
    for (const Case& c : cases) {
        ModelTree tree;
        ModelNode& node = tree.add("Bar");
        node.horizontal = c.horizontal;
        EXPECT_EQ(c.matches, SelectorMatching::matchSelector(parseSelector(c.selector), node, true)) << c.selector;
        // Without attribute tests only the names count.
        EXPECT_TRUE(SelectorMatching::matchSelector(parseSelector(c.selector), node, false)) << c.selector;
    }
}

// Every way of placing the ancestor selectors on the node's ancestors: " "
// any node above the previous one, "::" its direct parent.
bool bruteForce(const Selector& selector, const ModelNode& node) {
    if (!SelectorMatching::matchSimple(selector, node, true))
        return false;
    const std::vector<const SimpleSelector*> parts = [&] {
        std::vector<const SimpleSelector*> made;
        for (const SimpleSelector& ancestor : selector.ancestors)
            made.push_back(&ancestor);
        return made;
    }();
    std::function<bool(std::size_t, const ModelNode*)> place = [&](std::size_t i, const ModelNode* below) {
        if (i == parts.size())
            return true;
        for (const ModelNode* at = below->parent; at; at = at->parent) {
            if (SelectorMatching::matchSimple(*parts[i], *at, true) && place(i + 1, at))
                return true;
            if (parts[i]->relation)
                break;
        }
        return false;
    };
    return place(0, &node);
}

TEST(SelectorWalkTest, AgreesWithEveryPlacementOnRandomTreesAndSelectors) {
    std::mt19937 random(20261212);
    const char* const types[] = {"A", "B", "C"};
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

    int matches = 0, mixedMatches = 0, cases = 0;
    for (int round = 0; round < 3000; ++round) {
        ModelTree tree;
        // A chain from the root to the subject is all a match reads.
        const int depth = 1 + pick(8);
        const ModelNode* parent = nullptr;
        const ModelNode* subject = nullptr;
        for (int level = 0; level < depth; ++level) {
            ModelNode& node = tree.add(std::string(types[pick(3)]) + (pick(4) == 0 ? ".k" : ""), parent);
            parent = subject = &node;
        }
        for (int trial = 0; trial < 10; ++trial, ++cases) {
            Selector selector;
            selector.type = GP::Identifier(std::string(types[pick(3)]));
            const int ancestors = pick(5);
            bool any = false, direct = false;
            for (int i = 0; i < ancestors; ++i) {
                SimpleSelector ancestor;
                const int kind = pick(4);
                ancestor.type = GP::Identifier(kind == 3 ? std::string() : std::string(types[kind]));
                if (pick(6) == 0)
                    ancestor.styleClass = GP::Identifier(std::string("k"));
                ancestor.relation = pick(2) == 0;
                (ancestor.relation ? direct : any) = true;
                selector.ancestors.push_back(ancestor);
            }
            const bool expected = bruteForce(selector, *subject);
            ASSERT_EQ(expected, SelectorMatching::matchSelector(selector, *subject, true))
                << "selector " << Testing::renderSelector(selector) << " on a chain of " << depth << " (round " << round
                << ")";
            matches += expected;
            mixedMatches += expected && any && direct;
        }
    }
    // The draw must reach both answers and the mixed relations often.
    EXPECT_GT(matches, cases / 20);
    EXPECT_LT(matches, cases - cases / 20);
    EXPECT_GT(mixedMatches, 200);
}

// A walk that restarts only its first step misses this: the direct-parent
// step above "B" fails at the nearest "B" and must be retried at a higher one.
TEST(SelectorWalkTest, ADirectParentStepRetriesTheAnyAncestorStepBelowIt) {
    ModelTree tree;
    const ModelNode& subject = tree.chain({"A", "B", "X", "B", "C", "D"});
    EXPECT_TRUE(SelectorMatching::matchSelector(parseSelector("A::B C::D"), subject, true));
    EXPECT_TRUE(SelectorMatching::matchSelector(parseSelector("A::B D"), subject, true));
    EXPECT_FALSE(SelectorMatching::matchSelector(parseSelector("X::B::D"), subject, true));
    EXPECT_FALSE(SelectorMatching::matchSelector(parseSelector("A::X D"), subject, true));
}

}  // namespace
}  // namespace VM::VWL
