/*
 * Gives a player its view of one folder. The constructor opens the directory once, and relative
 * names are later resolved against that descriptor, so a change of the process's current directory
 * does not move them. After HoldInMemory, one name is answered from memory instead. Descriptors
 * from either source go through the same Read, Seek and Close, which forward to PosixFileSystem.
 */
#include "authoring/play_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "authoring/base/file_io.h"
#include "authoring/base/tool_error.h"

namespace cellshow {
PlayFileSystem::PlayFileSystem(const std::filesystem::path& directory)
    : directory_(::open(directory.empty() ? "." : directory.c_str(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (directory_.get() < 0) {
    throw ToolError("cannot open the directory " + Quoted(directory) + ": " + std::strerror(errno));
  }
  std::error_code error;
  directory_path_ = std::filesystem::absolute(directory.empty() ? "." : directory, error).lexically_normal().string();
  // Normalising "." or "shows/" leaves a slash at the end, which is dropped here; the root "/" is
  // one character long and keeps its own.
  if (!directory_path_.empty() && directory_path_.size() > 1 && directory_path_.back() == '/') directory_path_.pop_back();
}

void PlayFileSystem::HoldInMemory(const std::string& name, const std::vector<uint8_t>& bytes) {
  memory_ = MemoryFile::Create(name);
  if (!memory_) throw ToolError(std::string("cannot hold the data file: ") + std::strerror(errno));
  size_t done = 0;
  // A write may take fewer bytes than asked, so the loop carries on from `done`. An interrupted
  // call is repeated, and a result of zero counts as failure, since repeating it could go on
  // forever.
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(memory_->fd(), bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) throw ToolError(std::string("cannot hold the data file: ") + std::strerror(errno));
    done += static_cast<size_t>(wrote);
  }
  memory_name_ = name;
}

int PlayFileSystem::OpenRead(const std::string& path) {
  if (memory_ && path == memory_name_) {
    // A description of its own, with its own position, for every opening.
    return memory_->OpenAgain();
  }
  return OpenRegularFileAt(directory_.get(), path);
}

int PlayFileSystem::CreateNew(const std::string& path) {
  return CreateNewFileAt(directory_.get(), path);
}

int64_t PlayFileSystem::Read(int fd, void* buffer, size_t count) {
  return PosixFileSystem().Read(fd, buffer, count);
}
int64_t PlayFileSystem::Write(int fd, const void* buffer, size_t count) {
  return PosixFileSystem().Write(fd, buffer, count);
}
int64_t PlayFileSystem::Seek(int fd, int64_t offset) { return PosixFileSystem().Seek(fd, offset); }
int64_t PlayFileSystem::Size(int fd) { return PosixFileSystem().Size(fd); }
int64_t PlayFileSystem::Tell(int fd) { return PosixFileSystem().Tell(fd); }
int PlayFileSystem::Close(int fd) { return PosixFileSystem().Close(fd); }

bool PlayFileSystem::DirectoryExists(const std::string& path) {
  struct stat info {};
  // With no flags fstatat follows symbolic links, so a link to a directory counts as one; a failed
  // lookup simply gives false.
  return ::fstatat(directory_.get(), path.c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace cellshow
