// Prints how long LoadSettings takes for settings files of growing size, and whether the cost
// grows as it should (linearly in the entries; n log n for a sorted picture folder).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/fakes/FakeSystemEnvironment.h"
#include "platform/fakes/MemoryFileSystem.h"
#include "settings/SettingsStore.h"

namespace {

// The processor time of this thread, in microseconds: the machine is shared, and time spent
// waiting for the processor is not the loader's.
double threadMicros() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

const char* kExe = "C:\\Saver\\Bench.scr";
const char* kIni = "C:\\Saver\\Bench.002";

// The builder's usual keys, then `entries` movies in "Flash", every one present on disk.
void makeFlashFile(fs::MemoryFileSystem& files, int entries) {
  std::string ini = "[Set]\r\nMouseMove=0\r\nFlashRandom=1\r\nScrName=Bench\r\n[Caption]\r\nX=5\r\n";
  ini += "[Flash]\r\n";
  for (int i = 0; i < entries; ++i) {
    std::string path = "C:\\Movies\\clip" + std::to_string(i) + ".swf";
    files.addFile(path, "FWS");
    ini += path + "=1\r\n";
  }
  files.addFile(kIni, ini);
}

// The best processor time of LoadSettings over several runs, in microseconds: the machine is
// shared, and the best run is the one least disturbed by others.
double timeLoad(fs::MemoryFileSystem& files, fs::FakeSystemEnvironment& system, size_t expected) {
  std::vector<double> times;
  for (int run = 0; run < 15; ++run) {
    fs::SettingsStore store(files, system);
    const double start = threadMicros();
    fs::LoadSettings(store);
    times.push_back(threadMicros() - start);
    size_t got = store.SaverSetting.FlashList.size() + store.SaverSetting.PictureList.size();
    if (expected && got != expected) {
      std::printf("  (expected %zu entries, got %zu)\n", expected, got);
      return -1;
    }
  }
  return *std::min_element(times.begin(), times.end());
}

bool compare(const char* what, int small, int large, double tSmall, double tLarge, double limit) {
  double ratio = tLarge / tSmall;
  std::printf("%-40s %8d: %10.0f us\n", what, small, tSmall);
  std::printf("%-40s %8d: %10.0f us   (x%.1f for x%d entries, limit x%.1f)\n", what, large, tLarge,
              ratio, large / small, limit);
  bool ok = tSmall > 0 && tLarge > 0 && ratio <= limit;
  if (!ok) std::printf("  TOO SLOW: grows faster than allowed\n");
  return ok;
}

// A picture folder of `pictures` files, in reverse name order on disk, named once in "Pictures".
void makePictureFolder(fs::MemoryFileSystem& files, int pictures) {
  for (int i = pictures - 1; i >= 0; --i) {
    char name[40];
    std::snprintf(name, sizeof name, "C:\\Pictures\\photo%06d.jpg", i);
    files.addFile(name, "JFIF");
  }
  files.addFile(kIni, "[Pictures]\r\nC:\\Pictures\\=1\r\n");
}

// One media section of `entries` entries (the key listing takes the first 16,384 characters).
void makeLongSection(fs::MemoryFileSystem& files, int entries) {
  std::string ini = "[Video]\r\n";
  for (int i = 0; i < entries; ++i) ini += "C:\\Video\\v" + std::to_string(i) + ".avi=1\r\n";
  files.addFile(kIni, ini);
}

double nLogNLimit(int small, int large) {
  return (double(large) * std::log2(double(large))) / (double(small) * std::log2(double(small)));
}

}  // namespace

int main() {
#if defined(__GLIBC__)
  // Keep freed memory in the heap: otherwise only the larger runs, whose blocks are big enough to
  // be mapped and unmapped each time, pay the kernel's page clearing on every run, and the
  // figures would compare that rather than the loading work.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
  bool ok = true;
  std::printf("Settings store load times (processor time of the loading thread, best of 15 runs)\n");
  fs::FakeSystemEnvironment system;
  system.modulePath = kExe;

  {
    fs::MemoryFileSystem small, large;
    makeFlashFile(small, 1000);
    makeFlashFile(large, 10000);
    double a = timeLoad(small, system, 0);
    double b = timeLoad(large, system, 0);
    ok = compare("LoadSettings, Flash entries", 1000, 10000, a, b, 12.0) && ok;
    fs::SettingsStore store(large, system);
    fs::LoadSettings(store);
    std::printf("  (a section lists the keys that fit in 16,384 characters: %zu movies of 10000)\n",
                store.SaverSetting.FlashList.size());
  }
  {
    fs::MemoryFileSystem small, large;
    makePictureFolder(small, 2000);
    makePictureFolder(large, 20000);
    double a = timeLoad(small, system, 2000);
    double b = timeLoad(large, system, 20000);
    ok = compare("LoadSettings, picture folder files", 2000, 20000, a, b, nLogNLimit(2000, 20000)) && ok;
  }
  {
    fs::MemoryFileSystem small, large;
    makeLongSection(small, 10000);
    makeLongSection(large, 100000);
    double a = timeLoad(small, system, 0);
    double b = timeLoad(large, system, 0);
    ok = compare("LoadSettings, entries of one section", 10000, 100000, a, b,
                 nLogNLimit(10000, 100000)) && ok;
  }
  return ok ? 0 : 1;
}
