#include "vm/vwl/LazyPicture.h"

#include "vm/uia/Picture.h"
#include "vm/vwl/ManagerContainer.h"

namespace VM::VWL {

LazyPicture::LazyPicture(tProvider provider)
    : m_provider(provider ? std::make_shared<const tProvider>(std::move(provider)) : nullptr) {}

LazyPicture::LazyPicture(ManagerContainer& container, const std::string& name, const UIA::PictureProperties& properties)
    : LazyPicture(container.pictureProvider(name, properties)) {}

const UIA::Picture* LazyPicture::get(float scale) {
    // A scale that could not be made is kept as null: it is not asked for again on every paint.
    if (auto cached = m_cache.find(scale); cached != m_cache.end())
        return cached->second.get();
    std::shared_ptr<const UIA::Picture> made = make(scale);
    m_cache[scale] = made;
    return made.get();
}

std::shared_ptr<const UIA::Picture> LazyPicture::make(float scale) {
    if (m_provider) {
        if (auto picture = (*m_provider)(scale))
            return picture;
    }
    // The 1.0 picture has no other stand-in; it was asked for just now.
    if (scale == 1.0f)
        return nullptr;
    const UIA::Picture* base = get(1.0f);
    if (!base)
        return nullptr;
    return base->createScaled(scale, true);
}

}  // namespace VM::VWL
