// The index built on disk against the index built in memory: every record
// bit for bit, the points each absorbed, every statistic and the ending, on
// fields shaped like users' surveys, built in slabs of every size down to a
// few leaves and swept alone and in strips, at 1, 2, 4 and 15 threads; and
// through the library's trace() and tracePointFile() with the index asked on
// disk. Then what ends a build on disk early: no folder that takes the file,
// a disk that fills up, a file that changes between the passes; after every
// outcome no descriptor is left open and no file in any folder.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "disk_index_build.h"
#include "indexed_tracer.h"
#include "orvidan/trace.h"
#include "orvidan/trace_point_file.h"
#include "point_record.h"
#include "same_trace.h"
#include "schedule_shuffle.h"
#include "strip_sweep.h"
#include "system_calls.h"
#include "system_calls_swap.h"
#include "trace_run.h"
#include "user_fields.h"

namespace orvidan {
namespace {

using testing::expectSameTrace;
using testing::Point;
using testing::UserField;

// The descriptors the process has open.
int openDescriptors() {
  DIR* folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) return -1;
  int count = 0;
  while (::readdir(folder) != nullptr) ++count;
  ::closedir(folder);
  return count;
}

DiskIndexSettings settingsFor(std::int64_t bufferPlaces, std::int64_t leafPlaces) {
  DiskIndexSettings settings;
  settings.folders = {::testing::TempDir()};
  settings.bufferPlaces = bufferPlaces;
  settings.leafPlaces = leafPlaces;
  settings.residentBytes = std::int64_t{1} << 20;
  return settings;
}

// Compares two runs of the sweep; false after reporting.
bool sameSweep(const testing::TraceRun& want, const testing::TraceRun& got,
               const std::string& what) {
  using testing::sameBits;
  EXPECT_EQ(got.buildResult, Status::ok) << what;
  EXPECT_TRUE(sameBits(want.minX, got.minX) && sameBits(want.maxX, got.maxX)) << what;
  EXPECT_EQ(want.records.size(), got.records.size()) << what;
  bool records = want.records.size() == got.records.size();
  for (std::size_t i = 0; records && i < want.records.size(); ++i) {
    records = sameBits(want.records[i].first, got.records[i].first) &&
              sameBits(want.records[i].second, got.records[i].second);
  }
  EXPECT_TRUE(records) << what << ": the records differ";
  EXPECT_TRUE(want.gathered == got.gathered) << what << ": the points gathered differ";
  EXPECT_EQ(want.untraced, got.untraced) << what;
  EXPECT_EQ(want.outcome.progress.islets, got.outcome.progress.islets) << what;
  EXPECT_EQ(want.outcome.noActivePoint, got.outcome.noActivePoint) << what;
  EXPECT_EQ(want.outcome.ungatherable, got.outcome.ungatherable) << what;
  EXPECT_EQ(want.outcome.intervalLeft, got.outcome.intervalLeft) << what;
  EXPECT_TRUE(sameBits(want.outcome.intervalFrom, got.outcome.intervalFrom)) << what;
  return !::testing::Test::HasFailure();
}

// The fields: one of each user's shape, beyond the size where the builds
// and sweeps run on several threads, and a couple with the coordinates that
// every path must pass over (NaN, infinities) and heaps of equal X.
std::vector<UserField> fields() {
  std::vector<UserField> all = testing::userFields(31, 70000);
  UserField salted = testing::UserFieldMaker(7).clusters(70000);
  salted.name = "clusters with NaN and infinities";
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
  for (std::size_t i = 0; i < salted.points.size(); i += 997) {
    (i % 2 == 0 ? salted.points[i].first : salted.points[i].second) = bad[i % 3];
  }
  all.push_back(salted);
  UserField heaps = testing::UserFieldMaker(8).tracks(70000);
  heaps.name = "tracks on a grid of 0.1";
  for (Point& point : heaps.points) {
    point.first = std::round(point.first * 10) / 10;
    point.second = std::round(point.second * 10) / 10;
  }
  all.push_back(heaps);
  return all;
}

// Slabs of the whole field down to a few thousand points, leaves of 64K
// points down to one (every bucket split to its single X).
struct Slabbing {
  std::int64_t bufferPlaces;
  std::int64_t leafPlaces;
};
constexpr Slabbing kSlabbings[] = {{1 << 20, 65536}, {20000, 5000}, {3000, 64}, {2500, 1}};

TEST(DiskIndex, SweepsAsTheIndexInMemoryAtEverySlabSizeAndThreadCount) {
  for (const UserField& field : fields()) {
    const testing::TraceRun want =
        testing::traceWith<IndexedTracer>(field.points, field.rd, field.cyd);
    const testing::FieldArrays arrays(field.points);
    for (const Slabbing& slabbing : kSlabbings) {
      for (const int threads : {1, 2, 15}) {
        const std::string what =
            field.name + ", slabs of " + std::to_string(slabbing.bufferPlaces) + ", leaves of " +
            std::to_string(slabbing.leafPlaces) + ", " + std::to_string(threads) + " threads";
        WorkerTeam team(threads);
        PointSource source(arrays.xs, arrays.ys);
        IndexedTracer tracer;
        testing::TraceRun got;
        got.buildResult = buildOnDisk(tracer, source, field.rd, field.cyd, team,
                                      settingsFor(slabbing.bufferPlaces, slabbing.leafPlaces));
        ASSERT_EQ(got.buildResult, Status::ok) << what;
        testing::sweepInto(tracer, got);
        ASSERT_TRUE(sameSweep(want, got, what));
      }
    }
  }
}

// The strips read the index on disk as the one in memory, whatever the
// schedule: forced on every field with finite coordinates, on 4 and 15
// threads, over small slabs.
TEST(DiskIndex, StripsSweepTheIndexOnDiskAsTheSequentialSweep) {
  int swept = 0;
  for (const UserField& field : fields()) {
    const testing::TraceRun want =
        testing::traceWith<IndexedTracer>(field.points, field.rd, field.cyd);
    const testing::FieldArrays arrays(field.points);
    for (const int threads : {4, 15}) {
      for (const bool shuffled : {false, true}) {
        const std::string what = field.name + ", " + std::to_string(threads) + " threads" +
                                 (shuffled ? ", shuffled" : "");
        WorkerTeam team(threads);
        PointSource source(arrays.xs, arrays.ys);
        IndexedTracer tracer;
        ASSERT_EQ(buildOnDisk(tracer, source, field.rd, field.cyd, team, settingsFor(9000, 300)),
                  Status::ok)
            << what;
        StripOptions options;
        options.strips = 2 * threads;
        options.jitter = shuffled ? testing::shuffleSchedule : nullptr;
        testing::TraceRun got;
        if (!testing::sweepInStripsInto(tracer, team, options, got)) continue;
        ++swept;
        ASSERT_TRUE(sameSweep(want, got, what));
      }
    }
  }
  EXPECT_GE(swept, 16);
}

TraceOptions optionsFor(const UserField& field, int threads, IndexPlace index) {
  TraceOptions options = testing::everythingOnOneThread(field.rd, field.cyd);
  options.threads = threads;
  options.index = index;
  return options;
}

// Through the library: the spans, a field taken by move and a point file,
// with labels and restarts, the index on disk against the index in memory.
TEST(DiskIndex, TheLibrarysCallsGiveTheSameTraceOnDisk) {
  const std::string path = ::testing::TempDir() + "/disk_index_field.num";
  for (const UserField& field : fields()) {
    const testing::FieldArrays arrays(field.points);
    CentroidList wanted;
    const TraceSummary want =
        trace(arrays.xs, arrays.ys, optionsFor(field, 1, IndexPlace::memory), wanted);
    testing::writeFile(path, testing::encodePoints(field.points));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (const int threads : {1, 2, 4, 15}) {
      SCOPED_TRACE(field.name + ", " + std::to_string(threads) + " threads");
      const TraceOptions options = optionsFor(field, threads, IndexPlace::disk);
      CentroidList bySpans;
      expectSameTrace(trace(arrays.xs, arrays.ys, options, bySpans), bySpans, want, wanted);
      PointField taken;
      ASSERT_EQ(taken.allocate(static_cast<std::int64_t>(arrays.xs.size())), Status::ok);
      std::copy(arrays.xs.begin(), arrays.xs.end(), taken.xs().begin());
      std::copy(arrays.ys.begin(), arrays.ys.end(), taken.ys().begin());
      CentroidList byMove;
      expectSameTrace(trace(std::move(taken), options, byMove), byMove, want, wanted);
      CentroidList byFile;
      expectSameTrace(
          tracePointFile(fd, static_cast<std::int64_t>(field.points.size()), options, byFile),
          byFile, want, wanted);
    }
    ::close(fd);
  }
  ::unlink(path.c_str());
}

// What ends a build on disk early, and what is left after every outcome.
class DiskIndexFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    field_ = testing::UserFieldMaker(5).swaths(70000);
    arrays_ = std::make_unique<testing::FieldArrays>(field_.points);
    std::string temporary = ::testing::TempDir();
    while (temporary.size() > 1 && temporary.back() == '/') temporary.pop_back();
    folder_ = temporary + "/disk_index_failure." + std::to_string(::getpid());
    ::mkdir(folder_.c_str(), 0700);
    descriptors_ = openDescriptors();
  }
  void TearDown() override {
    systemCalls() = posixSystemCalls();
    // Nothing of the index is left: no descriptor, no file in its folder.
    EXPECT_EQ(openDescriptors(), descriptors_);
    EXPECT_TRUE(testing::namesIn(folder_).empty());
    ::rmdir(folder_.c_str());
  }

  Status build(DiskIndexSettings settings, int threads = 4) {
    WorkerTeam team(threads);
    PointSource source(arrays_->xs, arrays_->ys);
    IndexedTracer tracer;
    return buildOnDisk(tracer, source, field_.rd, field_.cyd, team, settings);
  }
  DiskIndexSettings settings(std::int64_t bufferPlaces = 10000) const {
    DiskIndexSettings s = settingsFor(bufferPlaces, 1000);
    s.folders = {folder_};
    return s;
  }

  UserField field_;
  std::unique_ptr<testing::FieldArrays> arrays_;
  std::string folder_;
  int descriptors_ = 0;
};

TEST_F(DiskIndexFailure, NoFolderThatTakesTheFileIsALackOfMemory) {
  DiskIndexSettings s = settings();
  s.folders = {folder_ + "/missing", "/proc"};
  EXPECT_EQ(build(s), Status::noMemory);
  // The library's call says so too, with nothing traced.
  TraceOptions options = optionsFor(field_, 4, IndexPlace::disk);
  ::setenv("TMPDIR", (folder_ + "/missing").c_str(), 1);
  options.indexFolder = "/proc";
  SystemCalls noTemporary = posixSystemCalls();
  noTemporary.open = [](const char* path, int flags, mode_t mode) {
    if ((flags & O_TMPFILE) == O_TMPFILE && std::string(path) == "/tmp") {
      errno = EOPNOTSUPP;
      return -1;
    }
    return posixSystemCalls().open(path, flags, mode);
  };
  {
    const testing::SystemCallsSwap swap(noTemporary);
    CentroidList got;
    const TraceSummary summary = trace(arrays_->xs, arrays_->ys, options, got);
    EXPECT_EQ(summary.status, Status::noMemory);
    EXPECT_EQ(summary.end, SweepEnd::notRun);
    EXPECT_TRUE(got.xs.empty());
  }
  ::unsetenv("TMPDIR");
}

// The disk fills after a given number of bytes: in the reservation, in the
// places of a NaN X, in a slab's places, in its rows.
std::atomic<std::int64_t> writable{0};

ssize_t writeUntilFull(int fd, const void* data, size_t bytes, off_t offset) {
  if (writable.fetch_sub(static_cast<std::int64_t>(bytes)) < static_cast<std::int64_t>(bytes)) {
    errno = ENOSPC;
    return -1;
  }
  return posixSystemCalls().pwrite(fd, data, bytes, offset);
}

int reserveNothing(int, int, off_t, off_t) {
  errno = ENOSPC;
  return -1;
}

TEST_F(DiskIndexFailure, AFullDiskIsALackOfMemory) {
  SystemCalls full = posixSystemCalls();
  full.pwrite = writeUntilFull;
  const testing::SystemCallsSwap swap(full);
  for (const std::int64_t room : {std::int64_t{0}, std::int64_t{100000}, std::int64_t{1000000}}) {
    for (const int threads : {1, 4}) {
      SCOPED_TRACE(std::to_string(room) + " bytes, " + std::to_string(threads) + " threads");
      writable = room;
      EXPECT_EQ(build(settings(), threads), Status::noMemory);
    }
  }
  systemCalls().fallocate = reserveNothing;
  writable = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(build(settings()), Status::noMemory);
}

// The folders are tried in order: one whose disk has no room, and a tmpfs
// (where the index would take memory), are passed over.
std::string refusedFolder;
std::string takenPath;

// The path of an open descriptor's file, from its link in /proc.
std::string pathOf(int fd) {
  char link[4096];
  const ssize_t length =
      ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
  return length > 0 ? std::string(link, static_cast<std::size_t>(length)) : std::string();
}

int reserveBesideTheRefused(int fd, int mode, off_t offset, off_t length) {
  const std::string path = pathOf(fd);
  if (path.substr(0, path.rfind('/')) == refusedFolder) {
    errno = ENOSPC;
    return -1;
  }
  takenPath = path;
  return posixSystemCalls().fallocate(fd, mode, offset, length);
}

TEST_F(DiskIndexFailure, FoldersWithoutRoomOrOnTmpfsArePassedOver) {
  const std::string second = folder_ + "/second";
  ASSERT_EQ(::mkdir(second.c_str(), 0700), 0);
  SystemCalls cramped = posixSystemCalls();
  cramped.fallocate = reserveBesideTheRefused;
  const testing::SystemCallsSwap swap(cramped);
  refusedFolder = folder_;
  takenPath.clear();
  DiskIndexSettings s = settings();
  s.folders = {folder_, second};
  EXPECT_EQ(build(s), Status::ok);
  EXPECT_EQ(takenPath.substr(0, takenPath.rfind('/')), second);
  struct statfs shm {};
  if (::statfs("/dev/shm", &shm) == 0 && shm.f_type == TMPFS_MAGIC) {
    refusedFolder = "/nowhere";
    takenPath.clear();
    s.folders = {"/dev/shm", second};
    EXPECT_EQ(build(s), Status::ok);
    EXPECT_EQ(takenPath.substr(0, takenPath.rfind('/')), second);
  }
  ::rmdir(second.c_str());
}

// A point file whose records move between leaves from one pass to the next
// while every leaf keeps its count: two records of the same share swap their
// X, one in the first slab and one in the last.
std::atomic<int> swapFromPass{0};
std::atomic<std::int64_t> delivered{0};
std::int64_t fileBytes = 0;

ssize_t preadSwapped(int fd, void* buffer, size_t bytes, off_t offset) {
  const ssize_t got = posixSystemCalls().pread(fd, buffer, bytes, offset);
  if (got <= 0) return got;
  const bool swapped = delivered.fetch_add(got) >= (swapFromPass - 1) * fileBytes;
  if (swapped && offset == 0 && got >= 32) {
    auto* records = static_cast<unsigned char*>(buffer);
    unsigned char first[8];
    std::memcpy(first, records, 8);
    std::memcpy(records, records + 16, 8);
    std::memcpy(records + 16, first, 8);
  }
  return got;
}

TEST_F(DiskIndexFailure, RecordsThatMoveBetweenPassesCannotBeRead) {
  std::vector<Point> points = field_.points;
  std::swap(points[0], *std::min_element(points.begin(), points.end()));
  std::swap(points[1], *std::max_element(points.begin() + 1, points.end()));
  const std::string path = folder_ + "/moving.num";
  testing::writeFile(path, testing::encodePoints(points));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ::unlink(path.c_str());
  fileBytes = static_cast<std::int64_t>(points.size()) * kRecordBytes;
  SystemCalls moving = posixSystemCalls();
  moving.pread = preadSwapped;
  const testing::SystemCallsSwap swap(moving);
  // Leaves as large as the first buckets: no pass splits them.
  DiskIndexSettings unsplit = settings(10000);
  unsplit.leafPlaces = std::int64_t{1} << 20;
  auto buildFrom = [&](int pass) {
    swapFromPass = pass;
    delivered = 0;
    WorkerTeam team(1);
    PointSource source(fd, static_cast<std::int64_t>(points.size()));
    IndexedTracer tracer;
    return buildOnDisk(tracer, source, field_.rd, field_.cyd, team, unsplit);
  };
  // Unchanged, the build reads the file once a pass: the range, the counts,
  // then the slabs.
  ASSERT_EQ(buildFrom(std::numeric_limits<int>::max() / 2), Status::ok);
  const auto passes = static_cast<int>(delivered / fileBytes);
  ASSERT_GE(passes, 9);
  // Changed before the first slab is placed, the file is traced as it then
  // is; changed after, a record would be placed twice and another never.
  for (const int pass : {2, 3}) {
    SCOPED_TRACE("from pass " + std::to_string(pass));
    EXPECT_EQ(buildFrom(pass), Status::ok);
  }
  for (const int pass : {4, passes / 2 + 2, passes}) {
    SCOPED_TRACE("from pass " + std::to_string(pass));
    EXPECT_EQ(buildFrom(pass), Status::cannotRead);
  }
  ::close(fd);
}

// A sink that refuses to begin, and one that throws: the file goes with
// the call either way.
TEST_F(DiskIndexFailure, AStoppedOrThrowingSinkLeavesNothingBehind) {
  ::setenv("TMPDIR", folder_.c_str(), 1);
  class Refusing final : public CentroidSink {
   public:
    explicit Refusing(bool throws) : throws_(throws) {}
    bool begin(const TraceStart&) override {
      if (throws_) throw std::runtime_error("refused");
      return false;
    }
    bool centroid(const Centroid&) override { return true; }

   private:
    bool throws_;
  };
  const TraceOptions options = optionsFor(field_, 4, IndexPlace::disk);
  Refusing stops(false);
  EXPECT_EQ(trace(arrays_->xs, arrays_->ys, options, stops).end, SweepEnd::stopped);
  Refusing throws(true);
  EXPECT_THROW(trace(arrays_->xs, arrays_->ys, options, throws), std::runtime_error);
  ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace orvidan
