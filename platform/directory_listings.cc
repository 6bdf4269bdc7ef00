/*
 * Answers directory listings from a process-wide map while at least one ListingScope lives, and
 * reads the directory anew for each call otherwise. The program's own changes either clear the map
 * or add a name to it; changes by others stay unseen until it is cleared.
 */
#include "platform/directory_listings.h"

#include <dirent.h>

#include <map>

namespace quipster {
namespace {

struct Kept {
  int scopes = 0;
  std::map<std::string, std::vector<std::string>> listings;
  std::vector<std::string> unkept;  // the answer outside a scope
};

Kept& kept() {
  static Kept k;
  return k;
}

// One key for each spelling of a directory: "", "." and "dir/" are "." and "dir".
std::string Key(const HostPath& dir) {
  if (dir.empty()) return ".";
  // Trailing slashes go, but not the first character: "dir//" gives "dir" and "/" stays "/".
  std::string key = dir.str();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

std::vector<std::string> Read(const std::string& key) {
  std::vector<std::string> names;
  if (DIR* d = opendir(key.c_str())) {
    while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
    closedir(d);
  }
  return names;
}

}  // namespace

ListingScope::ListingScope() { ++kept().scopes; }

ListingScope::~ListingScope() {
  if (--kept().scopes == 0) kept().listings.clear();
}

const std::vector<std::string>& ListDirectory(const HostPath& dir) {
  Kept& k = kept();
  std::string key = Key(dir);
  if (k.scopes == 0) {
    k.unkept = Read(key);
    return k.unkept;
  }
  auto found = k.listings.find(key);
  // A directory that cannot be read is kept too, as an empty listing.
  if (found == k.listings.end()) found = k.listings.emplace(key, Read(key)).first;
  return found->second;
}

void NoteDirectoryChange() { kept().listings.clear(); }

void NoteDirectoryEntryAdded(const HostPath& dir, const std::string& name) {
  Kept& k = kept();
  auto found = k.listings.find(Key(dir));
  if (found == k.listings.end() || k.listings.size() != 1) {
    k.listings.clear();
    return;
  }
  // This may move the names in memory, so no loop over ListDirectory's answer may span the call.
  found->second.push_back(name);
}

}  // namespace quipster
