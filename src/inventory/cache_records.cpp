#include "cache_records.h"

#include "platform/path_text.h"

namespace vantora {

const std::vector<AppDef>& supportedApps() {
    static const std::vector<AppDef> apps{
        {"After Effects", "Ae", "wand.and.stars", "After Effects", "After Effects", "after effects"},
        {"Premiere Pro", "Pr", "film", "Premiere Pro", "Premiere Pro", "premiere"},
        {"Photoshop", "Ps", "paintbrush", "Photoshop", "Photoshop", "photoshop"},
        {"Media Encoder", "Me", "square.and.arrow.up", "Media Encoder", "Media Encoder", "media encoder"},
        {"Audition", "Au", "waveform", "Audition", "Audition", "audition"},
        {"InDesign", "Id", "doc.richtext", "InDesign", "InDesign", "indesign"},
    };
    return apps;
}

std::string CacheItem::id() const {
    return standardizedPath(path);
}

} // namespace vantora
