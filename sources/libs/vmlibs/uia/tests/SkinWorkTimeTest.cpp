// Each kind of a skin's work times itself: its charges are made inside a
// WorkTime scope of its own, so a clock that passes the total while it runs
// refuses it at its next charge, though no caller opened a scope around it.

#include "ControlledClock.h"
#include "DecodeTestSupport.h"

#include "vm/uia/FontEngine.h"
#include "vm/uia/FontFile.h"
#include "vm/uia/InputBudget.h"
#include "vm/uia/InputMeter.h"
#include "vm/uia/Picture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace VM::UIA {
namespace {

using DecodeTest::Bytes;
using DecodeTest::MemoryStream;
using Testing::ControlledClock;

// Past the total by a nanosecond.
constexpr std::uint64_t kPastTheTotal = InputBudget::kSkinWorkNanoseconds + 1;

enum class Ending { Done, WorkRefused, Failed };

const char* nameOf(Ending ending) {
    switch (ending) {
    case Ending::Done:
        return "done";
    case Ending::WorkRefused:
        return "refused for its work";
    case Ending::Failed:
        return "failed";
    }
    return "?";
}

using tWork = std::function<Ending()>;

std::shared_ptr<FontFile> openFont(const Bytes& bytes, const std::shared_ptr<InputMeter>& meter,
                                   FontFile::eOutcome* outcome = nullptr) {
    MemoryStream in(bytes);
    return FontFile::open(in.stream, meter, outcome);
}

Ending endingOf(FontFile::eOutcome outcome) {
    return outcome == FontFile::Made       ? Ending::Done
           : outcome == FontFile::OverWork ? Ending::WorkRefused
                                           : Ending::Failed;
}

Ending endingOf(const Picture& picture, bool made) {
    return made ? Ending::Done : picture.refusal() == PictureRefusal::Work ? Ending::WorkRefused : Ending::Failed;
}

// A transparent 30 x 30 picture of 10-pixel margins on every side, charged to the meter.
std::shared_ptr<Picture> slicedPicture(const std::shared_ptr<InputMeter>& meter) {
    auto picture = std::make_shared<Picture>();
    picture->setBudget({meter});
    if (!picture->resize(30, 30, true))
        return nullptr;
    picture->fill(0);
    picture->setHasAlpha(true);
    picture->setFrameCount(1);
    picture->setFixedTopBottom(true);
    picture->setFixedLeftRight(true);
    for (auto setter :
         {&Picture::setFixedTop, &Picture::setFixedBottom, &Picture::setFixedLeft, &Picture::setFixedRight})
        ((*picture).*setter)(10);
    return picture;
}

struct Row {
    const char* name;
    // Makes what the work needs on the meter, the clock standing, and gives back the work.
    std::function<tWork(const std::shared_ptr<InputMeter>&)> prepare;
};

TEST(SkinWorkTime, EachKindOfWorkIsTimedInAScopeOfItsOwn) {
    const Bytes font = DecodeTest::readTestFont();
    ASSERT_FALSE(font.empty()) << "font file missing: " << UIA_TEST_FONT;
    const Bytes png = DecodeTest::readDataFile("basn6a08.png");
    ASSERT_FALSE(png.empty()) << "basn6a08.png missing";
    const Row rows[] = {
        {"a font's open",
         [&font](const std::shared_ptr<InputMeter>& meter) -> tWork {
             return [&font, meter] {
                 FontFile::eOutcome outcome = FontFile::Made;
                 openFont(font, meter, &outcome);
                 return endingOf(outcome);
             };
         }},
        {"a size's making",
         [&font](const std::shared_ptr<InputMeter>& meter) -> tWork {
             const std::shared_ptr<FontFile> file = openFont(font, meter);
             return [file] {
                 if (!file)
                     return Ending::Failed;
                 FontFile::eOutcome outcome = FontFile::Made;
                 file->renderCache(12, false, &outcome);
                 return endingOf(outcome);
             };
         }},
        {"a glyph's load and render",
         [&font](const std::shared_ptr<InputMeter>& meter) -> tWork {
             const std::shared_ptr<FontFile> file = openFont(font, meter);
             const std::shared_ptr<DETAIL::FTRenderCache> size = file ? file->renderCache(12, false) : nullptr;
             return [size] {
                 if (!size)
                     return Ending::Failed;
                 bool refused = false;
                 return size->getGlyph('H', &refused) ? Ending::Done : refused ? Ending::WorkRefused : Ending::Failed;
             };
         }},
        {"a picture's decode",
         [&png](const std::shared_ptr<InputMeter>& meter) -> tWork {
             return [&png, meter] {
                 MemoryStream in(png);
                 Picture picture;
                 picture.setBudget({meter});
                 return endingOf(picture, picture.load(in.stream, 0, true));
             };
         }},
        {"a picture's scaling",
         [](const std::shared_ptr<InputMeter>& meter) -> tWork {
             const std::shared_ptr<Picture> picture = slicedPicture(meter);
             return [picture, meter] {
                 if (!picture)
                     return Ending::Failed;
                 // A refused copy, which would have told why, is not given back.
                 if (picture->createScaled(2.0f, false))
                     return Ending::Done;
                 return meter->workSpent() ? Ending::WorkRefused : Ending::Failed;
             };
         }},
        {"a 9-slice picture's patch masks",
         [](const std::shared_ptr<InputMeter>& meter) -> tWork {
             const std::shared_ptr<Picture> picture = slicedPicture(meter);
             return [picture] {
                 if (!picture)
                     return Ending::Failed;
                 picture->computePatchMasks();
                 return endingOf(*picture, !picture->patchMasks().empty());
             };
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const bool late : {false, true}) {
            SCOPED_TRACE(late ? "each reading past the total" : "the clock standing");
            ControlledClock clock;
            const auto meter = std::make_shared<InputMeter>(InputBudget::kSkinMemoryBytes, InputBudget::kSkinWorkUnits,
                                                            InputBudget::kSkinWorkNanoseconds, clock.function());
            const tWork work = row.prepare(meter);
            ASSERT_FALSE(meter->workSpent());
            if (late)
                clock.stepEachReading(kPastTheTotal);
            // Outside any scope a charge reads nothing, however the clock runs.
            const std::uint64_t readings = clock.readings();
            ASSERT_TRUE(meter->chargeWork(1));
            ASSERT_EQ(readings, clock.readings());
            const std::uint64_t done = meter->workDone();

            const Ending ending = work();
            EXPECT_STREQ(nameOf(late ? Ending::WorkRefused : Ending::Done), nameOf(ending));
            // Its scope read the clock as it opened and at its charge.
            EXPECT_LE(readings + 2, clock.readings());
            EXPECT_EQ(late, meter->workSpent());
            EXPECT_EQ(late, meter->timeSpent() > meter->timeTotal());
            if (late) {
                // Refused at its first charge: nothing of it counted, and nothing later granted.
                EXPECT_EQ(done, meter->workDone());
                EXPECT_FALSE(meter->chargeWork(1));
            } else {
                EXPECT_LT(done, meter->workDone());
            }
        }
    }
}

}  // namespace
}  // namespace VM::UIA
