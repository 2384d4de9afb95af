#include "vm/vwl/LazyPicture.h"

#include "vm/uia/Picture.h"
#include "vm/vwl/ManagerContainer.h"

namespace VM::VWL {

LazyPicture::LazyPicture(tProvider provider) : m_provider(std::move(provider)) {}

LazyPicture::LazyPicture(ManagerContainer& container, const std::string& name,
                         const UIA::PictureProperties& properties)
    : m_provider(container.pictureProvider(name, properties)) {}

const UIA::Picture* LazyPicture::get(float scale) {
    if (auto cached = m_cache.find(scale); cached != m_cache.end())
        return cached->second.get();

    std::shared_ptr<const UIA::Picture> base;
    if (m_provider) {
        if (auto picture = m_provider(scale)) {
            m_cache[scale] = picture;
            return picture.get();
        }
        if (auto cached = m_cache.find(1.0f); cached != m_cache.end()) {
            base = cached->second;
        } else if ((base = m_provider(1.0f))) {
            m_cache[1.0f] = base;
        }
    } else if (auto cached = m_cache.find(1.0f); cached != m_cache.end()) {
        base = cached->second;
    }
    if (!base)
        return nullptr;
    std::shared_ptr<const UIA::Picture> scaled = base->createScaled(scale, true);
    if (!scaled)
        return nullptr;
    m_cache[scale] = scaled;
    return scaled.get();
}

}  // namespace VM::VWL
