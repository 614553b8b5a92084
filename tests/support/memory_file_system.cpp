/*
 * Keeps a tree of directories, files and links in memory and answers file system calls on it, with
 * errno values or IoError. Calls that ask Check or CheckOrThrow do so before they touch the tree;
 * Find then turns the path into a Lookup, and changes are made in the entries of the parent it
 * names. Nodes are shared, so an open handle or a held lock keeps one alive after its name is
 * gone. The bytes of counted files add up in used_, which is why a file's size changes through
 * Resize. Find's stack is shared by all calls and describes the latest lookup alone.
 */
#include "support/memory_file_system.h"

#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <deque>
#include <utility>

#include "platform/io_error.h"
#include "platform/paths.h"

namespace dorventa::platform {

namespace {

constexpr std::uint32_t kNewFileMode = 0644;  // 0666 under the usual umask
constexpr std::uint32_t kNewDirectoryMode = 0755;
constexpr int kMaxLinkHops = 40;  // as the kernel's ELOOP limit

// Empty pieces are skipped, so "/a//b/" gives "a" and "b".
std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  while (begin <= path.size()) {
    std::size_t end = path.find('/', begin);
    if (end == std::string_view::npos) end = path.size();
    if (end > begin) parts.emplace_back(path.substr(begin, end - begin));
    begin = end + 1;
  }
  return parts;
}

}  // namespace

// One file, directory or link, without its name: names are the keys of the parent's entries, so
// two names can lead to one node and `links` counts them. Ownership runs downwards through
// entries; `parent` is a plain pointer, as a shared one would form a cycle that is never freed.
struct MemoryFileSystem::Node {
  enum class Kind { kFile, kDirectory, kLink };
  Kind kind = Kind::kFile;
  std::uint32_t mode = kNewFileMode;  // permission bits only
  std::uint64_t inode = 0;
  std::uint64_t links = 0;
  std::int64_t changed = static_cast<std::int64_t>(std::time(nullptr));  // when it was made
  // Reported as the modification time. A counter differs after each write, however quickly two
  // follow each other, which a clock need not.
  std::int64_t modified = 0;  // counts the changes of its content
  // Set for regular files when they are created, and cleared when the last name goes or the tree
  // is cleared. A handle still open can then write without limit and without touching the tally.
  bool counted = false;       // its bytes count against the capacity
  std::string data;           // a file's bytes, or a link's target
  // std::less<> lets find take a string_view without building a string, and the map's order makes
  // listings come sorted by name.
  std::map<std::string, std::shared_ptr<Node>, std::less<>> entries;  // a directory's
  Node* parent = nullptr;                                             // a directory's

  bool is_directory() const { return kind == Kind::kDirectory; }
  bool is_link() const { return kind == Kind::kLink; }
  // Looks at the owner's write bit alone, and for files alone: mode 0444 is read-only, 0644 is
  // not, and a directory or link never is.
  bool read_only() const { return kind == Kind::kFile && (mode & 0200) == 0; }
};

// Where a path leads: the directory that holds (or would hold) its last entry,
// that entry's name, and the entry itself when it exists.
struct MemoryFileSystem::Lookup {
  // Three outcomes: an error and nothing else; no error and no node, where parent and name say
  // where the entry could be made; or a node that exists.
  int error = 0;
  // Null beside a node means that the path leads to the root, which has no name and cannot be
  // moved.
  Node* parent = nullptr;
  std::string name;
  Node* node = nullptr;
  std::size_t depth = 0;  // of the entry found, on Find's stack (the root is 1)
};

// An open file of the memory layer: the node stays alive while the file is open,
// also when its last name is removed, as on the disk.
class MemoryHandle : public FileHandle {
 public:
  // The file system is not owned and has to outlive its handles, which reach the capacity and the
  // tally through it.
  MemoryHandle(MemoryFileSystem* fs, std::shared_ptr<MemoryFileSystem::Node> node)
      : fs_(fs), node_(std::move(node)) {}

  // With an offset the handle's position neither counts nor moves. At or past the end the call
  // succeeds with done 0; 4 bytes asked for at 8 of a 10-byte file give 2.
  int Read(void* buffer, std::size_t size, const std::uint64_t* offset,
           std::size_t& done) override {
    if (closed_) return EBADF;
    const std::string& data = node_->data;
    const std::uint64_t at = offset ? *offset : position_;
    done = at >= data.size()
               ? 0
               : std::min<std::size_t>(size, data.size() - static_cast<std::size_t>(at));
    if (done > 0) std::memcpy(buffer, data.data() + at, done);
    if (!offset) position_ += done;
    return 0;
  }
  int Write(const void* buffer, std::size_t size, const std::uint64_t* offset,
            std::size_t& done) override {
    if (closed_) return EBADF;
    // The end is looked up at each write, so bytes that another handle added in the meantime are
    // not overwritten.
    if (append_ && !offset) position_ = node_->data.size();
    const std::uint64_t at = offset ? *offset : position_;
    std::string& data = node_->data;
    const std::uint64_t end = at + size;
    done = size;
    if (end > data.size()) {
      // The min keeps the unsigned subtraction from wrapping when used_ is above the capacity.
      // With capacity 100, used_ 90 and a file of 20 bytes, 30 bytes written at 10 would end at
      // 40; room is 10, max_end 30, and done becomes 20. The next write, at 30, finds no room and
      // gets ENOSPC.
      const std::uint64_t room = fs_->capacity_ - std::min(fs_->capacity_, fs_->used_);
      const std::uint64_t max_end = node_->counted ? data.size() + room : end;
      if (at >= max_end) {
        done = 0;
        return ENOSPC;
      }
      done = static_cast<std::size_t>(std::min(end, max_end) - at);
      // Cannot fail, as the size was cut to the room above. A write that starts past the end has
      // the gap filled with zero bytes here.
      fs_->Resize(*node_, at + done);
    }
    std::memcpy(data.data() + at, buffer, done);
    ++node_->modified;
    if (!offset) position_ += done;
    return 0;
  }
  int Size(std::uint64_t& size) override {
    if (closed_) return EBADF;
    size = node_->data.size();
    return 0;
  }
  // The offset is ignored when to_end is set. A position past the end is allowed; the file grows
  // only with the next write.
  int Seek(std::uint64_t offset, bool to_end) override {
    if (closed_) return EBADF;
    position_ = to_end ? node_->data.size() : offset;
    return 0;
  }
  int AppendOnly() override {
    if (closed_) return EBADF;
    append_ = true;
    return 0;
  }
  int Position(std::uint64_t& at) override {
    if (closed_) return EBADF;
    at = position_;
    return 0;
  }
  // Can also lengthen the file, with zero bytes. Unlike Write it does not go part of the way:
  // without room for the full size nothing changes.
  int Truncate(std::uint64_t size) override {
    if (closed_) return EBADF;
    return fs_->Resize(*node_, size) ? 0 : ENOSPC;
  }
  int Sync() override { return closed_ ? EBADF : 0; }
  int Close() override {
    // The node stays referenced until the handle itself is destroyed; the flag is what makes later
    // calls answer EBADF.
    closed_ = true;
    return 0;
  }
  int SetMode(std::uint32_t mode) override {
    if (closed_) return EBADF;
    // Drops any file type bits passed in, since StatusOf adds the type from the node's kind.
    node_->mode = mode & 07777;
    return 0;
  }
  // Owners are not kept in memory: every file belongs to whoever runs.
  int SetOwner(std::uint32_t, std::uint32_t) override { return closed_ ? EBADF : 0; }
  int Status(FileStatus& status) override {
    if (closed_) return EBADF;
    status = MemoryFileSystem::StatusOf(*node_);
    return 0;
  }

 private:
  MemoryFileSystem* fs_;
  std::shared_ptr<MemoryFileSystem::Node> node_;
  std::uint64_t position_ = 0;
  bool closed_ = false;
  bool append_ = false;  // AppendOnly: writes without an offset land at the end
};

MemoryFileSystem::MemoryFileSystem() : root_(std::make_shared<Node>()) {
  // A new Node describes a regular file, so the root is turned into a directory by hand. Its
  // parent stays null, which ends the upward walk in DoRename.
  root_->kind = Node::Kind::kDirectory;
  root_->mode = kNewDirectoryMode;
  root_->inode = 1;
  root_->links = 1;
}

MemoryFileSystem::~MemoryFileSystem() = default;

// Sets a file's size and keeps used_ in step. Growth beyond the room returns false and changes
// nothing; shrinking works even when used_ is above the capacity. With capacity 100 and used_ 90,
// growing a file from 20 to 50 needs 30 where 10 are left, and is refused.
bool MemoryFileSystem::Resize(Node& node, std::uint64_t size) {
  if (node.counted) {
    const std::uint64_t old_size = node.data.size();
    if (size > old_size && size - old_size > capacity_ - std::min(capacity_, used_)) return false;
    // Subtracting first cannot wrap, because used_ already contains the old size of a counted
    // file.
    used_ = used_ - old_size + size;
  }
  node.data.resize(static_cast<std::size_t>(size), '\0');
  ++node.modified;
  return true;
}

// Resolves a path from the root; a relative or empty path starts there too. Links in the middle
// are followed in any case, one in the last place only with follow_last. The pointers in the
// result are not owning and hold until the entry is removed.
MemoryFileSystem::Lookup MemoryFileSystem::Find(const std::string& path, bool follow_last) const {
  // Walks the path's components with a stack of the directories passed, which
  // ".." pops; a link followed puts its target in front of the rest. The stack
  // is kept between calls, so that a lookup allocates nothing in the usual case.
  Lookup result;
  std::vector<std::pair<std::string, Node*>>& stack = stack_;
  if (stack.empty()) stack.emplace_back();
  stack[0].second = root_.get();
  std::size_t depth = 1;
  std::string storage;  // the rest of the path once a link was followed
  std::string_view rest = path;
  int hops = 0;
  for (;;) {
    const std::size_t begin = rest.find_first_not_of('/');
    if (begin == std::string_view::npos) break;
    rest.remove_prefix(begin);
    const std::size_t end = std::min(rest.find('/'), rest.size());
    const std::string_view part = rest.substr(0, end);
    rest.remove_prefix(end);
    // Slashes at the end do not count as more, so in "/a/b/" b is still the last component.
    const bool more = rest.find_first_not_of('/') != std::string_view::npos;
    if (part == ".") continue;
    if (part == "..") {
      // At the root ".." stays where it is. As followed links have been replaced by their targets,
      // "/l/.." with l pointing to /x/y gives /x and not the root.
      if (depth > 1) --depth;
      continue;
    }
    Node* dir = stack[depth - 1].second;
    if (!dir->is_directory()) {
      result.error = ENOTDIR;
      return result;
    }
    auto it = dir->entries.find(part);
    if (it == dir->entries.end()) {
      // Only the last component may be missing: for "/a/b" without b, the result names directory a
      // and the name "b", ready for a creation. Without a, it is ENOENT.
      if (more) {
        result.error = ENOENT;
        return result;
      }
      result.parent = dir;
      result.name = part;
      return result;
    }
    Node* child = it->second.get();
    if (child->is_link() && (more || follow_last)) {
      // Counts over the whole lookup, so a link that points to itself ends here after 40 rounds
      // instead of looping.
      if (++hops > kMaxLinkHops) {
        result.error = ELOOP;
        return result;
      }
      // An absolute target starts again at the root. A relative one goes on from the link's own
      // directory, which is still on top because the link was never pushed.
      if (!child->data.empty() && child->data.front() == '/') depth = 1;
      // `rest` may be a view into storage, so the new path is complete before storage is replaced.
      std::string next = child->data + "/" + std::string(rest);
      storage = std::move(next);
      rest = storage;
      continue;
    }
    // Slots above depth may hold stale pointers from earlier calls; they are overwritten here
    // before depth takes them in. assign reuses the string's memory.
    if (stack.size() <= depth) stack.emplace_back();
    stack[depth].first.assign(part.data(), part.size());
    stack[depth].second = child;
    ++depth;
  }
  result.node = stack[depth - 1].second;
  result.name = stack[depth - 1].first;
  result.depth = depth;
  if (depth > 1) result.parent = stack[depth - 2].second;
  return result;
}

// Gets the owning pointer for a lookup by asking the parent's entries again. It has to be called
// before the name is erased, since afterwards it finds nothing.
std::shared_ptr<MemoryFileSystem::Node> MemoryFileSystem::SharedOf(const Lookup& found) const {
  if (found.parent == nullptr) return root_;
  auto it = found.parent->entries.find(found.name);
  return it != found.parent->entries.end() ? it->second : nullptr;
}

File MemoryFileSystem::Wrap(std::shared_ptr<Node> node, const std::string& path) {
  return File(this, std::make_unique<MemoryHandle>(this, std::move(node)), path);
}

// Opens a file for writing and, with `create`, makes it when it is missing; `node` is set only
// when 0 is returned. An exclusive creation does not follow a last link, so even one that leads
// nowhere counts as existing and gives EEXIST.
int MemoryFileSystem::OpenFile(const std::string& path, bool create, bool exclusive, bool no_follow,
                               std::shared_ptr<Node>& node) {
  Lookup found = Find(path, !no_follow && !exclusive);
  if (found.error != 0) return found.error;
  if (found.node) {
    if (exclusive) return EEXIST;
    if (found.node->is_link()) return ELOOP;  // only where links are not followed
    if (found.node->is_directory()) return EISDIR;
    if (found.node->read_only()) return EACCES;
    node = SharedOf(found);
    return 0;
  }
  if (!create) return ENOENT;
  if (!found.parent || found.name.empty()) return ENOENT;
  node = std::make_shared<Node>();
  node->inode = next_inode_++;
  node->links = 1;
  node->counted = true;
  found.parent->entries.emplace(found.name, node);
  return 0;
}

OpenResult MemoryFileSystem::OpenExisting(const std::string& path) {
  OpenResult result;
  if ((result.error = Check(FsOp::Open, path)) != 0) return result;
  std::shared_ptr<Node> node;
  if ((result.error = OpenFile(path, false, false, false, node)) != 0) return result;
  result.file = Wrap(std::move(node), path);
  return result;
}

OpenResult MemoryFileSystem::OpenForReading(const std::string& path) {
  return OpenReadOnly(path, true);
}

OpenResult MemoryFileSystem::OpenForReadingNoFollow(const std::string& path) {
  return OpenReadOnly(path, false);
}

// Unlike OpenFile this lets a read-only file through, as nothing will be written.
OpenResult MemoryFileSystem::OpenReadOnly(const std::string& path, bool follow) {
  OpenResult result;
  if ((result.error = Check(FsOp::Open, path)) != 0) return result;
  Lookup found = Find(path, follow);
  if (found.error != 0) {
    result.error = found.error;
    return result;
  }
  if (!found.node) {
    result.error = ENOENT;
    return result;
  }
  if (found.node->is_directory()) {
    result.error = EISDIR;
    return result;
  }
  // Find leaves a link as the result only when it was told not to follow, and that is refused as
  // O_NOFOLLOW does.
  if (found.node->is_link()) {
    result.error = ELOOP;
    return result;
  }
  if (found.node->kind != Node::Kind::kFile) {
    result.error = EINVAL;
    return result;
  }
  result.file = Wrap(SharedOf(found), path);
  return result;
}

// Accepts a file that is already there, provided it is empty and has no second name. One with
// content is reported as stale and left untouched, so bytes of an earlier run are not overwritten.
OpenResult MemoryFileSystem::CreateTemporary(const std::string& path) {
  OpenResult result;
  if ((result.error = Check(FsOp::Create, path)) != 0) return result;
  std::shared_ptr<Node> node;
  if ((result.error = OpenFile(path, true, false, true, node)) != 0) return result;
  if (!node->data.empty()) {
    result.error = kErrorStaleTemporary;
    return result;
  }
  if (node->links != 1) {
    result.error = EMLINK;
    return result;
  }
  result.file = Wrap(std::move(node), path);
  return result;
}

OpenResult MemoryFileSystem::CreateExclusive(const std::string& path) {
  OpenResult result;
  if ((result.error = Check(FsOp::Create, path)) != 0) return result;
  std::shared_ptr<Node> node;
  if ((result.error = OpenFile(path, true, true, true, node)) != 0) return result;
  result.file = Wrap(std::move(node), path);
  return result;
}

File MemoryFileSystem::CreateOrTruncate(const std::string& path) {
  CheckOrThrow(FsOp::Create, "create", path);
  std::shared_ptr<Node> node;
  if (int error = OpenFile(path, true, false, false, node))
    throw IoError(ErrorKind::kCreate, "create", path, error);
  File file = Wrap(std::move(node), path);
  // Gives an existing file's bytes back to the capacity. Shrinking to 0 cannot run out of room, so
  // the result needs no look.
  file.Truncate(0);
  return file;
}

// Removes one name. With read_only_rule a file without write permission is refused, which Remove
// asks for and TryRemove does not.
int MemoryFileSystem::Unlink(const std::string& path, bool read_only_rule) {
  Lookup found = Find(path, false);
  if (found.error != 0) return found.error;
  if (!found.node) return ENOENT;
  if (found.node->is_directory()) return EISDIR;
  if (read_only_rule && found.node->read_only()) return EACCES;
  // Has to come before the erase, which may drop the last other reference and destroy the node
  // that is still needed below.
  const std::shared_ptr<Node> kept = SharedOf(found);  // open files may hold it further
  found.parent->entries.erase(found.name);
  // The bytes are given back with the last name, even if a handle is open; of two names, the first
  // removal leaves the tally alone. Clearing `counted` keeps a later Resize from subtracting them
  // again.
  if (--kept->links == 0 && kept->counted) {
    used_ -= kept->data.size();
    kept->counted = false;
  }
  return 0;
}

void MemoryFileSystem::Remove(const std::string& path) {
  CheckOrThrow(FsOp::Remove, "remove", path);
  if (int error = Unlink(path, true)) throw IoError("remove", path, error);
}

bool MemoryFileSystem::TryRemove(const std::string& path) noexcept {
  // The function is noexcept, so anything thrown on the way, by an allocation for instance, has to
  // end here as a plain false.
  try {
    if (Check(FsOp::Remove, path) != 0) return false;
    return Unlink(path, false) == 0;
  } catch (...) {
    return false;
  }
}

// Does the move for both rename calls. All tests come before the first change, so an error leaves
// the tree as it was.
int MemoryFileSystem::DoRename(const std::string& from, const std::string& to, bool replace) {
  Lookup source = Find(from, false);
  if (source.error != 0) return source.error;
  // A node without a parent is the root, which cannot be renamed; the same test guards the target.
  if (!source.node || !source.parent) return source.node ? EBUSY : ENOENT;
  Lookup target = Find(to, false);
  if (target.error != 0) return target.error;
  if (!target.parent) return target.node ? EBUSY : ENOENT;
  if (target.node) {
    if (!replace) return EEXIST;
    if (target.node == source.node) return 0;  // two names of one file: nothing to do
    if (source.node->is_directory()) {
      if (!target.node->is_directory()) return ENOTDIR;
      if (!target.node->entries.empty()) return ENOTEMPTY;
    } else if (target.node->is_directory()) {
      return EISDIR;
    }
  }
  if (source.node->is_directory()) {
    // A directory cannot move into itself.
    for (Node* up = target.parent; up != nullptr; up = up->parent) {
      // Moving /a to /a/b/c starts at b and climbs to a, which is the source: EINVAL. Without this
      // the directory would be cut off from the root and hold itself.
      if (up == source.node) return EINVAL;
    }
  }
  // Keeps the node alive between the erase of the old name and the entry under the new one.
  std::shared_ptr<Node> moved = SharedOf(source);
  // A replaced file loses a name just as in Unlink, so its bytes are released if that was the
  // last.
  if (target.node && --target.node->links == 0 && target.node->counted) {
    used_ -= target.node->data.size();
    target.node->counted = false;
  }
  source.parent->entries.erase(source.name);
  target.parent->entries[target.name] = moved;
  // Later climbs through `parent` depend on this being kept up to date.
  if (moved->is_directory()) moved->parent = target.parent;
  return 0;
}

void MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  CheckOrThrow(FsOp::Rename, "rename", from);
  Lookup source = Find(from, false);
  // Read-only files are refused as source and as target before anything moves. Failed lookups are
  // passed over here, because DoRename repeats them and reports the error.
  if (source.node && source.node->read_only()) throw IoError("rename", from, EACCES);
  Lookup target = Find(to, false);
  if (target.node && target.node->read_only()) throw IoError("rename", to, EACCES);
  if (int error = DoRename(from, to, true)) throw IoError("rename", from, error);
}

int MemoryFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  if (int error = Check(FsOp::Rename, from)) return error;
  Lookup source = Find(from, false);
  // The target needs no such test: whatever exists there makes DoRename answer EEXIST.
  if (source.node && source.node->read_only()) return EACCES;
  return DoRename(from, to, false);
}

// Adds a second name for the same node, so the bytes count once. A symbolic link as the source is
// not followed and gets the new name itself.
int MemoryFileSystem::Link(const std::string& from, const std::string& to) {
  if (int error = Check(FsOp::Link, from)) return error;
  Lookup source = Find(from, false);
  if (source.error != 0) return source.error;
  if (!source.node) return ENOENT;
  if (source.node->is_directory()) return EPERM;
  Lookup target = Find(to, false);
  if (target.error != 0) return target.error;
  if (target.node) return EEXIST;
  if (!target.parent) return ENOENT;
  target.parent->entries.emplace(target.name, SharedOf(source));
  ++source.node->links;
  return 0;
}

void MemoryFileSystem::SyncDirectory(const std::string& dir) {
  CheckOrThrow(FsOp::Sync, "sync", dir);
  // There is nothing to flush in memory; what remains is the error for a path that is missing or
  // no directory.
  Lookup found = Find(dir, true);
  int error = found.error != 0 ? found.error : !found.node ? ENOENT : 0;
  if (error == 0 && !found.node->is_directory()) error = ENOTDIR;
  if (error != 0) throw IoError("sync", dir, error);
}

void MemoryFileSystem::MakeDirectories(const std::string& dir) {
  CheckOrThrow(FsOp::MakeDir, "make directory", dir);
  std::string failed_part;
  if (int error = MakeDirectoriesUnchecked(dir, failed_part)) {
    throw IoError("make directory", failed_part, error);
  }
}

// Creates each missing directory from the front: "/a/b" is cut at 2 and 4 into "/a" and "/a/b".
// Directories made before a failure stay, and failed_part names the one that failed. A file in the
// middle is passed over, and the lookup of the next part then gives ENOTDIR.
int MemoryFileSystem::MakeDirectoriesUnchecked(const std::string& dir, std::string& failed_part) {
  for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos != dir.size() && dir[pos] != '/') continue;
    std::string part = dir.substr(0, pos);
    Lookup found = Find(part, false);
    if (found.error != 0) {
      failed_part = part;
      return found.error;
    }
    if (found.node) continue;  // as mkdir's EEXIST, which is no failure here
    auto node = std::make_shared<Node>();
    node->kind = Node::Kind::kDirectory;
    node->mode = kNewDirectoryMode;
    node->inode = next_inode_++;
    node->links = 1;
    node->parent = found.parent;
    found.parent->entries.emplace(found.name, std::move(node));
  }
  return 0;
}

bool MemoryFileSystem::Exists(const std::string& path) {
  // An injected failure reads as a missing file, and so does a link that leads nowhere.
  if (Check(FsOp::Stat, path) != 0) return false;
  Lookup found = Find(path, true);
  return found.error == 0 && found.node != nullptr;
}

MemoryFileSystem::Node* MemoryFileSystem::OpenDirectory(const std::string& dir, int* error) {
  int failed = Check(FsOp::List, dir);
  Lookup found;
  if (failed == 0) {
    found = Find(dir, true);
    failed = found.error != 0 ? found.error : !found.node ? ENOENT : 0;
    if (failed == 0 && !found.node->is_directory()) failed = ENOTDIR;
  }
  // Written on success as well, with 0, so that a caller can tell an empty directory from one that
  // could not be read.
  if (error != nullptr) *error = failed;
  return failed == 0 ? found.node : nullptr;
}

std::vector<std::string> MemoryFileSystem::ListNames(const std::string& dir, int* error) {
  std::vector<std::string> names;
  if (Node* node = OpenDirectory(dir, error)) {
    names.reserve(node->entries.size());
    for (const auto& entry : node->entries) names.push_back(entry.first);
  }
  return names;
}

std::optional<FileStatus> MemoryFileSystem::StatNode(const std::string& path, bool follow,
                                                     int* error) {
  int failed = Check(FsOp::Stat, path);
  Lookup found;
  if (failed == 0) {
    found = Find(path, follow);
    failed = found.error != 0 ? found.error : !found.node ? ENOENT : 0;
  }
  if (error != nullptr) *error = failed;
  if (failed != 0) return std::nullopt;
  return StatusOf(*found.node);
}

FileStatus MemoryFileSystem::StatusOf(const Node& node) {
  FileStatus status;
  status.is_directory = node.is_directory();
  status.is_regular = node.kind == Node::Kind::kFile;
  status.is_link = node.is_link();
  status.read_only = node.read_only();
  // For a link this is the length of its target text, as lstat reports it.
  status.size = node.is_directory() ? 0 : node.data.size();
  // The same number for all nodes makes the whole tree one volume; the inode alone tells files
  // apart.
  status.device = 1;
  status.inode = node.inode;
  status.links = node.links;
  // The time of creation; later writes and mode changes do not move it.
  status.change_time = node.changed;
  status.modify_time_ns = node.modified;
  const std::uint32_t type = node.is_directory() ? S_IFDIR : node.is_link() ? S_IFLNK : S_IFREG;
  status.mode = type | node.mode;
  // Every file in memory belongs to whoever runs.
  status.uid = static_cast<std::uint32_t>(::geteuid());
  status.gid = static_cast<std::uint32_t>(::getegid());
  return status;
}

std::optional<std::string> MemoryFileSystem::RealPath(const std::string& path, int* error) {
  int failed = Check(FsOp::Stat, path);
  Lookup found;
  if (failed == 0) {
    found = Find(path, true);
    failed = found.error != 0 ? found.error : !found.node ? ENOENT : 0;
  }
  if (error != nullptr) *error = failed;
  if (failed != 0) return std::nullopt;
  // Find leaves the names it passed on its stack, the entry on top.
  std::string resolved;
  // Has to run before any other Find, which would overwrite the names. Slot 0 is the root and has
  // none. For "/l/f" with l pointing to /x, the slots hold "x" and "f" and the result is "/x/f".
  for (std::size_t i = 1; i < found.depth; ++i) resolved += "/" + stack_[i].first;
  return resolved.empty() ? "/" : resolved;
}

std::optional<FileStatus> MemoryFileSystem::Stat(const std::string& path, int* error) {
  return StatNode(path, true, error);
}

std::optional<FileStatus> MemoryFileSystem::LinkStatus(const std::string& path, int* error) {
  return StatNode(path, false, error);
}

std::vector<DirectoryEntry> MemoryFileSystem::ListEntries(const std::string& dir, int* error) {
  std::vector<DirectoryEntry> entries;
  Node* directory = OpenDirectory(dir, error);
  if (!directory) return entries;
  entries.reserve(directory->entries.size());
  for (const auto& [name, node] : directory->entries) {
    DirectoryEntry& entry = entries.emplace_back();
    entry.name = name;
    entry.is_link = node->is_link();
    if (node->is_link()) {
      // Only a link needs a look at what it points to, as on the disk.
      const std::string path = JoinPath(dir, name);
      // A refused look or a target that is missing does not end the listing; the link is still
      // listed.
      if (Check(FsOp::Stat, path) == 0) {
        Lookup target = Find(path, true);
        entry.is_directory = target.error == 0 && target.node && target.node->is_directory();
      }
    } else {
      entry.is_directory = node->is_directory();
    }
  }
  return entries;
}

// Takes a shared or an exclusive lock. The count is -1 for an exclusive holder and the number of
// holders for shared ones. Locks belong to the node, so they hold for each of its names and
// survive a rename.
LockedCatalogue MemoryFileSystem::LockCatalogueWithin(const std::string& path, bool exclusive,
                                                      std::chrono::milliseconds wait) {
  LockedCatalogue result;
  Lookup found = Find(path, true);
  if (found.error != 0 || found.node == nullptr) {
    result.error = found.error != 0 ? found.error : ENOENT;
    return result;
  }
  if (found.node->kind != Node::Kind::kFile) {
    result.error = EISDIR;
    return result;
  }
  std::shared_ptr<Node> node = SharedOf(found);
  // The wait goes by in looks, one a millisecond of it, not on the clock: on
  // this layer only the observer can let go of a lock (it has one thread), so
  // nothing is gained by pausing, and a test's verdict must not depend on how
  // fast the machine is.
  for (std::int64_t looks_left = wait.count();; --looks_left) {
    // Looked up anew in each round, because a release during KeepWaiting may erase the entry and
    // leave an older reference dangling.
    Held& held = locks_[node];
    if (exclusive ? held.count == 0 : held.count >= 0) {
      // Only the first holder is recorded; further shared ones leave it as it is.
      if (held.count == 0) held.holder = holder_;
      held.count = exclusive ? -1 : held.count + 1;
      result.status = StatusOf(*node);
      result.lock = CatalogueLock([this, node] {
        auto it = locks_.find(node);
        // An exclusive lock is erased at once, a shared one when the count falls to 0. The release
        // calls back into this object, which therefore has to outlive the lock.
        if (it != locks_.end() && (it->second.count < 0 || --it->second.count == 0))
          locks_.erase(it);
      });
      return result;
    }
    // A wait of 2 gives three looks with two calls of KeepWaiting between them; a wait of 0 gives
    // a single look.
    if (looks_left <= 0) {
      result.error = kErrorBusy;
      result.holder = held.holder;
      return result;
    }
    if (!KeepWaiting(path)) {
      result.error = ECANCELED;
      return result;
    }
  }
}

FileSystem::LockState MemoryFileSystem::ProbeLock(const std::string& path) {
  Lookup found = Find(path, false);
  if (found.error != 0 || found.node == nullptr) return LockState::kUnknown;
  auto it = locks_.find(SharedOf(found));
  // Only an exclusive lock counts as held; shared ones read as free. Using find keeps the probe
  // from creating an entry in locks_.
  return it != locks_.end() && it->second.count < 0 ? LockState::kHeld : LockState::kFree;
}

bool MemoryFileSystem::MatchesAny(const std::string& pattern) {
  if (Check(FsOp::List, pattern) != 0) return false;
  const std::vector<std::string> parts = Components(pattern);
  // Depth-first over the directories the pattern's components lead to.
  struct Step {
    std::string dir;
    std::size_t index;
  };
  // Each step is a directory reached so far and the index of the component to match in it. A
  // relative pattern starts with an empty dir, which Find resolves from the root.
  std::vector<Step> pending = {{pattern.empty() || pattern.front() != '/' ? "" : "/", 0}};
  while (!pending.empty()) {
    Step step = std::move(pending.back());
    pending.pop_back();
    const std::string& part = parts[step.index];
    const bool last = step.index + 1 == parts.size();
    std::vector<std::string> matches;
    // A component without wildcards is tried by its name, without reading the directory.
    if (part.find_first_of("*?[") == std::string::npos) {
      matches.push_back(part);
    } else {
      Lookup dir = Find(step.dir.empty() ? "/" : step.dir, true);
      if (dir.error != 0 || !dir.node || !dir.node->is_directory()) continue;
      // "." and ".." are entries too, as a directory read on the disk gives them.
      for (const char* dot : {".", ".."}) {
        // FNM_PERIOD wants a leading dot matched by a dot in the pattern: "*" matches neither of
        // the two nor a hidden file, while ".*" matches both.
        if (::fnmatch(part.c_str(), dot, FNM_PERIOD) == 0) matches.emplace_back(dot);
      }
      for (const auto& [name, node] : dir.node->entries) {
        if (::fnmatch(part.c_str(), name.c_str(), FNM_PERIOD) == 0) matches.push_back(name);
      }
    }
    for (const std::string& name : matches) {
      const std::string path = step.dir.empty() ? name : JoinPath(step.dir, name);
      // A link in the last place is not followed, so one that leads nowhere still counts as a
      // match; on the way there links are followed.
      Lookup found = Find(path, !last);
      if (found.error != 0 || !found.node) continue;
      if (last) return true;
      if (found.node->is_directory()) pending.push_back({path, step.index + 1});
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Setting up

void MemoryFileSystem::Clear() {
  // Open files keep their nodes; they no longer count against the capacity.
  std::vector<Node*> pending = {root_.get()};
  // Marks all nodes before the entries go. Otherwise a handle still open would later subtract its
  // old size from a tally that has been set to 0.
  while (!pending.empty()) {
    Node* node = pending.back();
    pending.pop_back();
    node->counted = false;
    for (auto& [name, child] : node->entries) pending.push_back(child.get());
  }
  root_->entries.clear();
  used_ = 0;
}

// Asks no Check and ignores the read-only rule, so a scene can be laid out whatever faults are
// set. Missing parent directories are made, a link at the end is followed, and an existing file is
// replaced in content and mode.
int MemoryFileSystem::WriteFile(const std::string& path, std::string_view bytes,
                                std::uint32_t mode) {
  const std::size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    std::string failed_part;
    if (int error = MakeDirectoriesUnchecked(path.substr(0, slash), failed_part)) return error;
  }
  Lookup found = Find(path, true);
  if (found.error != 0) return found.error;
  Node* node = found.node;
  if (node && node->kind != Node::Kind::kFile) return EISDIR;
  if (!node) {
    if (!found.parent) return ENOENT;
    auto created = std::make_shared<Node>();
    created->inode = next_inode_++;
    created->links = 1;
    created->counted = true;
    node = created.get();
    found.parent->entries.emplace(found.name, std::move(created));
  }
  // Resize settles capacity and tally first; the assign after it keeps that size. When the bytes
  // do not fit, an existing file keeps its old ones.
  if (!Resize(*node, bytes.size())) return ENOSPC;
  node->data.assign(bytes.data(), bytes.size());
  node->mode = mode & 07777;
  return 0;
}

// The target is stored as given and not looked up, so links that lead nowhere or in a circle can
// be made. Its text does not count against the capacity.
int MemoryFileSystem::MakeSymlink(const std::string& target, const std::string& path) {
  Lookup found = Find(path, false);
  if (found.error != 0) return found.error;
  if (found.node) return EEXIST;
  if (!found.parent) return ENOENT;
  auto node = std::make_shared<Node>();
  node->kind = Node::Kind::kLink;
  node->mode = 0777;
  node->inode = next_inode_++;
  node->links = 1;
  node->data = target;
  found.parent->entries.emplace(found.name, std::move(node));
  return 0;
}

int MemoryFileSystem::AppendToFile(const std::string& path, std::string_view bytes) {
  Lookup found = Find(path, true);
  if (found.error != 0) return found.error;
  if (found.node == nullptr) return ENOENT;
  if (found.node->kind != Node::Kind::kFile) return EISDIR;
  Node& node = *found.node;
  // Taken before Resize, which changes the size; the new bytes go where the old ones ended. The
  // file has to exist, and either all bytes fit or none is added.
  const std::size_t old_size = node.data.size();
  if (!Resize(node, old_size + bytes.size())) return ENOSPC;
  std::copy(bytes.begin(), bytes.end(), node.data.begin() + static_cast<std::ptrdiff_t>(old_size));
  return 0;
}

int MemoryFileSystem::SetMode(const std::string& path, std::uint32_t mode) {
  Lookup found = Find(path, true);
  if (found.error != 0) return found.error;
  if (!found.node) return ENOENT;
  // Taking away the owner's write bit, as with 0444, makes the later calls treat the file as
  // read-only.
  found.node->mode = mode & 07777;
  return 0;
}

std::optional<std::string> MemoryFileSystem::ReadFile(const std::string& path) const {
  Lookup found = Find(path, true);
  // No value means that there is no readable file at the path; an empty file gives an empty
  // string.
  if (found.error != 0 || !found.node || found.node->kind != Node::Kind::kFile) return std::nullopt;
  return found.node->data;
}

}  // namespace dorventa::platform
