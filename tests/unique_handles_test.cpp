/*
 * Tests that move-only holders for descriptors, directory streams, stdio files and iconv
 * conversions release what they own once and report the result. The typed tests run the same body
 * for three holder kinds, using a small traits struct to open a resource and find the descriptor
 * beneath it. They note that number while the holder is live, then ask the kernel through IsOpen
 * whether it is still open. The plain tests cover what is particular to descriptors and to iconv.
 */
#include "platform/unique_handles.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace dorventa::platform {
namespace {

// Whether the descriptor is open in this process.
bool IsOpen(int fd) {
  // errno counts only after fcntl has failed, so a stale value does no harm. On a closed
  // descriptor the call itself sets errno to EBADF, so callers must check any errno they care
  // about first.
  return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

// How each holder that stands on a descriptor is opened, and which descriptor
// it stands on.
struct FdKind {
  using Holder = UniqueFd;
  static Holder Open() { return Holder(::open("/dev/null", O_RDONLY | O_CLOEXEC)); }
  static int Descriptor(const Holder& holder) { return holder.get(); }
};
struct DirKind {
  using Holder = UniqueDir;
  // The stream keeps ownership of the number dirfd returns, so the tests only look at it and leave
  // closing to the holder.
  static Holder Open() { return Holder(::opendir("/")); }
  static int Descriptor(const Holder& holder) { return ::dirfd(holder.get()); }
};
struct StdioKind {
  using Holder = UniqueStdioFile;
  static Holder Open() { return Holder(std::fopen("/dev/null", "re")); }
  static int Descriptor(const Holder& holder) { return ::fileno(holder.get()); }
};

template <typename Kind>
class UniqueHandleTest : public ::testing::Test {};
using Kinds = ::testing::Types<FdKind, DirKind, StdioKind>;
TYPED_TEST_SUITE(UniqueHandleTest, Kinds);

TYPED_TEST(UniqueHandleTest, LetsGoWhenItGoesAndKeepsErrno) {
  int fd = -1;
  {
    const typename TypeParam::Holder holder = TypeParam::Open();
    ASSERT_TRUE(holder);
    fd = TypeParam::Descriptor(holder);
    ASSERT_TRUE(IsOpen(fd));
    // Set last in the scope, so that nothing but the destructor runs between here and the check.
    errno = ENOSPC;  // what the failure that ends the scope left
  }
  // Must come before IsOpen, which would overwrite errno with EBADF once the descriptor is closed.
  EXPECT_EQ(errno, ENOSPC) << "the clean-up keeps the error being reported";
  EXPECT_FALSE(IsOpen(fd));
}

TYPED_TEST(UniqueHandleTest, MovingHandsTheResourceOn) {
  typename TypeParam::Holder first = TypeParam::Open();
  ASSERT_TRUE(first);
  const int fd = TypeParam::Descriptor(first);
  typename TypeParam::Holder second(std::move(first));
  EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): moved from is empty
  ASSERT_TRUE(second);
  EXPECT_EQ(TypeParam::Descriptor(second), fd);
  EXPECT_TRUE(IsOpen(fd));

  // Assigning over a holder lets go of what it held.
  typename TypeParam::Holder third = TypeParam::Open();
  // Opened while fd is still open, so the two numbers differ and the checks below can tell the
  // replaced resource from the moved one.
  ASSERT_TRUE(third);
  const int replaced = TypeParam::Descriptor(third);
  third = std::move(second);
  EXPECT_FALSE(IsOpen(replaced));
  EXPECT_TRUE(IsOpen(fd));
  EXPECT_EQ(TypeParam::Descriptor(third), fd);
}

TYPED_TEST(UniqueHandleTest, CloseTellsAndLeavesItEmpty) {
  typename TypeParam::Holder holder = TypeParam::Open();
  ASSERT_TRUE(holder);
  const int fd = TypeParam::Descriptor(holder);
  EXPECT_EQ(holder.Close(), 0);
  EXPECT_FALSE(holder);
  EXPECT_FALSE(IsOpen(fd));
  EXPECT_EQ(holder.Close(), 0) << "nothing left to close";
}

TEST(UniqueFd, ReleaseGivesTheDescriptorUp) {
  int fd = -1;
  {
    UniqueFd holder(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(holder);
    fd = holder.Release();
    EXPECT_FALSE(holder);
  }
  EXPECT_TRUE(IsOpen(fd));
  // The temporary takes ownership back, so the released descriptor does not leak from the test.
  EXPECT_EQ(UniqueFd(fd).Close(), 0);
  EXPECT_FALSE(IsOpen(fd));
}

TEST(UniqueFd, CloseReportsWhatTheSystemSays) {
  // A number that names no open descriptor: the close says so.
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::close(fd), 0);
  // Nothing may open a descriptor between the close above and Close below, or the number could be
  // reused and the close would succeed on it.
  UniqueFd stale(fd);
  EXPECT_EQ(stale.Close(), EBADF);
  EXPECT_FALSE(stale);
}

TEST(UniqueFd, AFailedOpenHoldsNothing) {
  errno = 0;
  const UniqueFd missing(::open("/nonexistent/dorventa", O_RDONLY | O_CLOEXEC));
  EXPECT_FALSE(missing);
  // Empty is -1 because 0 is a valid descriptor.
  EXPECT_EQ(missing.get(), -1);
  EXPECT_EQ(errno, ENOENT) << "errno still tells why";
}

TEST(UniqueIconv, HoldsAConversionOrNothing) {
  UniqueIconv cd(::iconv_open("UTF-8", "CP850"));
  ASSERT_TRUE(cd);
  char input[] = "\x84";  // a with diaeresis in code page 850
  char* in = input;
  std::size_t in_left = 1;
  char output[8] = {};
  char* out = output;
  std::size_t out_left = sizeof output;
  // iconv returns the count of irreversible conversions, so 0 means an exact one. The two bytes
  // written leave the rest of the zeroed buffer to terminate the string.
  ASSERT_EQ(::iconv(cd.get(), &in, &in_left, &out, &out_left), 0u);
  EXPECT_STREQ(output, "\xC3\xA4");
  EXPECT_EQ(cd.Close(), 0);
  EXPECT_FALSE(cd);

  const UniqueIconv none(::iconv_open("UTF-8", "NO-SUCH-CODE-PAGE"));
  EXPECT_FALSE(none);
  // iconv_open signals failure with this value, not null, so emptiness has to be judged against
  // it.
  EXPECT_EQ(none.get(), reinterpret_cast<iconv_t>(-1));
}

}  // namespace
}  // namespace dorventa::platform
