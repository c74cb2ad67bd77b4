/*
 * Implements the FileSystem calls over a map from path to bytes. Each open descriptor holds a path
 * and its own position, and looks the bytes up again on every transfer, so descriptors on one path
 * share contents but not positions. Failures come back as negative errno values, as the file layer
 * expects.
 */
#include "platform/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace cellshow {

const std::vector<uint8_t>* MemoryFileSystem::Get(const std::string& path) const {
  const auto it = files_.find(path);
  return it == files_.end() ? nullptr : &it->second;
}

MemoryFileSystem::Open* MemoryFileSystem::Find(int fd) {
  const auto it = open_.find(fd);
  return it == open_.end() ? nullptr : &it->second;
}

int MemoryFileSystem::OpenRead(const std::string& path) {
  if (files_.find(path) == files_.end()) return -ENOENT;
  // Numbers count upwards and are not reused after Close, so a stale descriptor gets -EBADF.
  open_[next_fd_] = Open{path, 0};
  return next_fd_++;
}

int MemoryFileSystem::CreateNew(const std::string& path) {
  if (files_.count(path) != 0) return -EEXIST;
  // Indexing inserts an empty entry, so the file exists before anything is written.
  files_[path];
  open_[next_fd_] = Open{path, 0};
  return next_fd_++;
}

int64_t MemoryFileSystem::Read(int fd, void* buffer, size_t count) {
  Open* open = Find(fd);
  if (open == nullptr) return -EBADF;
  const auto& bytes = files_[open->path];
  // Also keeps the unsigned subtraction below from wrapping when a seek went past the end.
  if (open->position >= static_cast<int64_t>(bytes.size())) return 0;
  const size_t take = std::min(count, bytes.size() - static_cast<size_t>(open->position));
  std::memcpy(buffer, bytes.data() + open->position, take);
  open->position += static_cast<int64_t>(take);
  return static_cast<int64_t>(take);
}

int64_t MemoryFileSystem::Write(int fd, const void* buffer, size_t count) {
  Open* open = Find(fd);
  if (open == nullptr) return -EBADF;
  auto& bytes = files_[open->path];
  const auto position = static_cast<size_t>(open->position);
  // The cap limits the end offset and refuses the whole write: with a cap of 100, 20 bytes at 90
  // change nothing.
  if (position + count > file_cap_) return -ENOSPC;
  // Growing after a seek past the end fills the gap with zeros.
  if (bytes.size() < position + count) bytes.resize(position + count);
  std::memcpy(bytes.data() + position, buffer, count);
  open->position += static_cast<int64_t>(count);
  return static_cast<int64_t>(count);
}

int64_t MemoryFileSystem::Seek(int fd, int64_t offset) {
  Open* open = Find(fd);
  if (open == nullptr) return -EBADF;
  if (offset < 0) return -EINVAL;
  open->position = offset;
  return offset;
}

int64_t MemoryFileSystem::Size(int fd) {
  Open* open = Find(fd);
  if (open == nullptr) return -EBADF;
  return static_cast<int64_t>(files_[open->path].size());
}

int64_t MemoryFileSystem::Tell(int fd) {
  Open* open = Find(fd);
  return open == nullptr ? -EBADF : open->position;
}

int MemoryFileSystem::Close(int fd) { return open_.erase(fd) == 1 ? 0 : -EBADF; }

bool MemoryFileSystem::DirectoryExists(const std::string& path) {
  // Every directory that holds a file exists, and so does the current one.
  if (path == "." || path == "/") return true;
  return std::any_of(files_.begin(), files_.end(), [&](const auto& file) {
    // The added slash makes "a" match "a/x" but not "ab/x"; searching from 0 tests only the
    // prefix.
    return file.first.rfind(path + "/", 0) == 0;
  });
}

}  // namespace cellshow
