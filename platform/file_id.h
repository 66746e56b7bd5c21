// The identity of a file on disk, so that one file reached under two names
// (another letter case, a symbolic or hard link) is recognised.
#ifndef SRCMAP_PLATFORM_FILE_ID_H_
#define SRCMAP_PLATFORM_FILE_ID_H_

#include <cstdint>

namespace srcmap {

struct FileId {
  bool valid = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

inline bool SameFile(const FileId& a, const FileId& b) {
  return a.valid && b.valid && a.device == b.device && a.inode == b.inode;
}

}  // namespace srcmap

#endif  // SRCMAP_PLATFORM_FILE_ID_H_
