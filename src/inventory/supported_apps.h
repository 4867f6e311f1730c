#pragma once

#include <string>
#include <vector>

namespace vantora {

// One row of the table of supported applications: how to recognise the application, its
// processes and its caches.
struct SupportedApp {
    // The name shown everywhere; the scan lists the application under it (AdobeApp::appName).
    std::string displayName;
    std::string shortName;
    std::string icon;
    std::string folderMatch;
    std::string processMatch;
    std::string cacheMatch;
    // Further prefixes, lower-cased, of the entries in the user's caches folder that belong to this application.
    std::vector<std::string> extraCachePrefixes = {};
    // Folders in the user's caches folder that belong to this application whatever their names.
    std::vector<std::string> extraCacheFolders = {};
    // Its cache folders also hold things that are not caches: only the type caches inside are listed.
    bool listsOnlyTypeCaches = false;
    // Its preference files name further disk-cache folders and the disk cache's size limit.
    bool hasDiskCachePreferences = false;
    // In a Windows profile, the type caches in <Local>/Adobe/<this>/Version */<locale>/Caches.
    std::string windowsVersionedCaches = {};
    // In a Windows profile, the files directly in its TEMP folder that are this application's
    // scratch files.
    std::vector<std::string> windowsTempFiles = {};
};

// The six supported applications, in the order in which they are listed everywhere.
const std::vector<SupportedApp>& supportedApps();

} // namespace vantora
