#pragma once

#include <string>

namespace vantora {

// The current user's home folder: $HOME, else the password database; no trailing "/".
std::string currentHomeFolder();

} // namespace vantora
