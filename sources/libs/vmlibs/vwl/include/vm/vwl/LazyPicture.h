#pragma once
// The picture value of a style sheet: made for a display scale when first
// asked for, then kept per scale. Copies share the provider (and the name it
// holds): a widget's resolved style copies the value of every rule it meets.

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace VM::UIA {
class Picture;
class PictureProperties;
}  // namespace VM::UIA

namespace VM::VWL {

class ManagerContainer;

class LazyPicture {
public:
    using tProvider = std::function<std::shared_ptr<const UIA::Picture>(float scale)>;

    // The empty picture.
    LazyPicture() = default;
    explicit LazyPicture(tProvider provider);
    // A picture resource looked up through the container, with these drawing
    // properties; the "@2x" variant is tried for scale 2.
    LazyPicture(ManagerContainer& container, const std::string& name, const UIA::PictureProperties& properties);

    // Owned by the per-scale cache; null when none can be made, which is
    // remembered for the scale. A missing scaled variant is stood in for by the
    // 1.0 picture, enlarged.
    const UIA::Picture* get(float scale);

    bool hasProvider() const { return m_provider != nullptr; }

private:
    std::shared_ptr<const UIA::Picture> make(float scale);

    std::shared_ptr<const tProvider> m_provider;
    std::map<float, std::shared_ptr<const UIA::Picture>> m_cache;
};

}  // namespace VM::VWL
