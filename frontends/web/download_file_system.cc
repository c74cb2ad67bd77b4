#include "frontends/web/download_file_system.h"

namespace cellshow::web {

int DownloadFileSystem::CreateNew(const std::string& path) {
  const int fd = files_.CreateNew(path);
  if (fd >= 0) names_[fd] = path;
  return fd;
}

int DownloadFileSystem::Close(int fd) {
  const int result = files_.Close(fd);
  const auto it = names_.find(fd);
  if (it == names_.end()) return result;
  const std::string name = it->second;
  names_.erase(it);
  if (result == 0) {
    if (const std::vector<uint8_t>* bytes = files_.Get(name)) {
      deliver_(name, *bytes);
      // Handed on: the page keeps no copy, but the name stays taken, as
      // on disk, so the next export passes over it.
      files_.Put(name, {});
    }
  }
  return result;
}

}  // namespace cellshow::web
