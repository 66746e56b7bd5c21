#include "platform/file_names.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace srcmap {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

bool EqualFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

std::vector<std::string> SplitComponents(const std::string& name) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < name.size()) {
    while (i < name.size() && IsSeparator(name[i])) ++i;
    std::size_t start = i;
    while (i < name.size() && !IsSeparator(name[i])) ++i;
    if (i > start) parts.push_back(name.substr(start, i - start));
  }
  return parts;
}

std::string JoinPath(const std::string& dir, const std::string& entry) {
  if (dir.empty()) return entry;
  if (dir.back() == '/') return dir + entry;
  return dir + "/" + entry;
}

enum class Match { kFound, kNone, kError };

// Looks `component` up in `dir` ("" is the current directory). An exact entry
// wins; otherwise the first, in byte order, of the entries that differ only
// in the case of a-z.
Match FindEntry(const std::string& dir, const std::string& component,
                std::string* entry, int* error) {
  const char* dir_path = dir.empty() ? "." : dir.c_str();
  DIR* stream = opendir(dir_path);
  if (stream == nullptr) {
    int open_error = errno;
    // A directory that may be searched but not listed: only the name exactly
    // as given can be found in it.
    if (open_error == EACCES &&
        faccessat(AT_FDCWD, JoinPath(dir, component).c_str(), F_OK,
                  AT_SYMLINK_NOFOLLOW) == 0) {
      *entry = component;
      return Match::kFound;
    }
    *error = open_error;
    return Match::kError;
  }
  bool found = false;
  std::string best;
  errno = 0;
  while (dirent* item = readdir(stream)) {
    std::string_view candidate(item->d_name);
    if (candidate == "." || candidate == "..") continue;
    if (candidate == component) {
      best = component;
      found = true;
      break;
    }
    if (EqualFolded(candidate, component) && (!found || candidate < best)) {
      best = std::string(candidate);
      found = true;
    }
  }
  int read_error = errno;
  closedir(stream);
  if (!found && read_error != 0) {
    *error = read_error;
    return Match::kError;
  }
  if (!found) return Match::kNone;
  *entry = best;
  return Match::kFound;
}

Status OpenFailure(const char* role, const std::string& name, int error) {
  return Status::Failed(std::string("Cannot open ") + role + " " + name + ": " +
                        std::strerror(error));
}

Status Resolve(const std::string& name, const char* role, bool for_output,
               std::string* path) {
  std::vector<std::string> parts = SplitComponents(name);
  std::string dir = (!name.empty() && IsSeparator(name[0])) ? "/" : "";
  if (parts.empty()) {
    if (!dir.empty()) {
      *path = dir;
      return Status::Ok();
    }
    if (for_output) return OpenFailure(role, name, ENOENT);
    return Status::NotFound(std::string(role) + " " + name + " not found");
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    if (part == "." || part == "..") {
      dir = JoinPath(dir, part);
      continue;
    }
    std::string entry;
    int error = 0;
    switch (FindEntry(dir, part, &entry, &error)) {
      case Match::kFound:
        dir = JoinPath(dir, entry);
        break;
      case Match::kError:
        return OpenFailure(role, name, error);
      case Match::kNone:
        if (!last) return OpenFailure(role, name, ENOENT);
        if (!for_output) {
          return Status::NotFound(std::string(role) + " " + name +
                                  " not found");
        }
        dir = JoinPath(dir, part);
        break;
    }
  }
  *path = dir;
  return Status::Ok();
}

}  // namespace

Status ResolveInputName(const std::string& name, const char* role,
                        std::string* path) {
  return Resolve(name, role, false, path);
}

Status ResolveOutputName(const std::string& name, const char* role,
                         std::string* path) {
  return Resolve(name, role, true, path);
}

Status ResolveInputName(const std::string& name, std::string* path) {
  return Resolve(name, "file", false, path);
}

Status ResolveOutputName(const std::string& name, std::string* path) {
  return Resolve(name, "file", true, path);
}

}  // namespace srcmap
