/*
 * These tests check how media lists are built from settings sections, using an in-memory file
 * system and a fake system environment. They cover ResolveMediaPath's fallbacks, the enabled flag
 * read through the integer rule, folder expansion for pictures and web shortcuts, ListFiles, and
 * very large inputs. The fixture sets the module path and a machine registry value, so that
 * LocateSettings finds the app folder and the install folder. load() writes the settings file,
 * drops the cached copy and calls LoadSettings, as a fresh process would.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fakes/FakeSystemEnvironment.h"
#include "platform/fakes/MemoryFileSystem.h"
#include "settings/MediaLists.h"
#include "settings/SettingsStore.h"

namespace fs {
namespace {

// The settings file lives in the module's folder.
const char* kIni = "C:\\Saver\\Saver.002";

class MediaListsTest : public ::testing::Test {
 protected:
  // files and system are declared before store, so they exist when store is built from them.
  MediaListsTest() : store(files, system) {
    system.modulePath = "C:\\Saver\\Saver.scr";
    system.machineKeys["Software\\Kelvara\\Saver"] = "C:\\B";
    files.addFolder("C:\\Saver");
  }
  // Loads a settings file whose media sections are given, as a fresh process would.
  void load(const std::string& ini) {
    files.addFile(kIni, ini);
    // Drops the cached settings, so LoadSettings reads the file that was just written.
    store.SettingsIni.reset();
    LoadSettings(store);
  }
  MediaList build(const std::string& section, MediaList TSaverSetting::*list) {
    MediaList& target = store.SaverSetting.*list;
    target.clear();
    BuildMediaList(store, section, target);
    return target;
  }

  MemoryFileSystem files;
  FakeSystemEnvironment system;
  SettingsStore store;
};

// A path that exists is kept as written, and matching ignores case. For a missing path, the file
// name is tried first in the app folder and then in the install folder's "sample" folder. "**"
// stands for "=", read in pairs from the left, so "a***b" becomes "a=*b". Addresses count as
// usable without being checked. A folder needs its trailing "\". "(Resource) " with one space is
// checked without fallbacks. Wildcards and bare drives are never usable.
TEST_F(MediaListsTest, ResolveMediaPathFollowsTheFallbacks) {
  LocateSettings(store);
  ASSERT_EQ(store.AppFolder, "C:\\Saver\\");
  ASSERT_EQ(store.InstallFolder, "C:\\B\\");
  files.addFile("C:\\Movies\\intro.swf");
  files.addFile("C:\\Saver\\app.swf");
  files.addFile("C:\\B\\sample\\sample.swf");
  files.addFile("C:\\B\\sample\\app.swf");
  files.addFile("C:\\Clips\\a=b.swf");
  files.addFile("C:\\Work\\rel.swf");  // the current folder
  files.addFile("C:\\Res\\r.swf");
  // A name with high bytes must pass through unchanged.
  files.addFile("C:\\Movies\\caf\xE9 \xFF.swf");
  struct Case {
    const char* entry;
    bool usable;
    const char* after;
  } cases[] = {
      {"C:\\Movies\\intro.swf", true, "C:\\Movies\\intro.swf"},
      {"c:\\movies\\INTRO.swf", true, "c:\\movies\\INTRO.swf"},
      {"D:\\Gone\\app.swf", true, "C:\\Saver\\app.swf"},  // the executable's folder comes first
      {"D:\\Gone\\sample.swf", true, "C:\\B\\sample\\sample.swf"},
      {"sample.swf", true, "C:\\B\\sample\\sample.swf"},
      {"intro2.swf", false, "intro2.swf"},
      {"rel.swf", true, "rel.swf"},
      {"C:\\Clips\\a**b.swf", true, "C:\\Clips\\a=b.swf"},
      {"a***b", false, "a=*b"},
      {"****", false, "=="},
      {"**", false, "="},
      {"", false, ""},
      {"http://example.com/none.swf", true, "http://example.com/none.swf"},
      {"HTTP://X", true, "HTTP://X"},
      {"not an address:/x", false, "not an address:/x"},
      {"C:\\Movies\\", true, "C:\\Movies\\"},
      {"C:\\Nope\\", false, "C:\\Nope\\"},
      {"C:\\Movies", false, "C:\\Movies"},  // a folder without its "\" is no file
      {"(Resource) C:\\Res\\r.swf", true, "(Resource) C:\\Res\\r.swf"},
      {"(Resource) C:\\Res\\none.swf", false, "(Resource) C:\\Res\\none.swf"},
      {"(Resource)C:\\Res\\r.swf", false, "(Resource)C:\\Res\\r.swf"},
      {"(Resource) D:\\x\\app.swf", false, "(Resource) D:\\x\\app.swf"},  // no fallbacks
      {"C:\\Movies\\caf\xE9 \xFF.swf", true, "C:\\Movies\\caf\xE9 \xFF.swf"},
      {"C:\\Movies\\*.swf", false, "C:\\Movies\\*.swf"},
      {"C:", false, "C:"},
  };
  for (const Case& c : cases) {
    std::string entry = c.entry;
    EXPECT_EQ(ResolveMediaPath(store, entry), c.usable) << c.entry;
    EXPECT_EQ(entry, c.after) << c.entry;
  }
}

TEST_F(MediaListsTest, EnabledFlagAndKeysAsListed) {
  files.addFile("C:\\M\\a.swf");
  files.addFile("C:\\M\\b=c.swf");
  load(
      "[Flash]\r\nC:\\M\\a.swf=0\r\nC:\\M\\a.swf=1\r\nC:\\M\\b**c.swf=yes\r\nC:\\M\\a.swf=\r\n"
      "http://x/1.swf=2\r\nhttp://x/2.swf=00\r\nhttp://x/3.swf=$0\r\nhttp://x/4.swf=-1\r\n"
      "C:\\M\\missing.swf=1\r\n  C:\\M\\b**c.swf   =   1  \r\n");
  // The first "C:\M\a.swf" holds 0, and every entry of that key reads that first value.
  EXPECT_EQ(store.SaverSetting.FlashList,
            (MediaList{"C:\\M\\b=c.swf", "http://x/1.swf", "http://x/4.swf", "C:\\M\\b=c.swf"}));

  load("[Flash]\r\nC:\\M\\b**c.swf=0\r\n");
  EXPECT_TRUE(store.SaverSetting.FlashList.empty());
}

TEST_F(MediaListsTest, PictureFolderGivesSortedPicturesOnce) {
  // Only the .jpg, .gif and .bmp files appear, matched ignoring case. d.png is left out, and so
  // are the folder named sub.jpg and the file inside it.
  files.addFile("C:\\P\\b.JPG");
  files.addFile("C:\\P\\a.jpg");
  files.addFile("C:\\P\\c.gif");
  files.addFile("C:\\P\\d.png");
  files.addFile("C:\\P\\e.bmp");
  files.addFile("C:\\P\\A2.jpg");
  files.addFolder("C:\\P\\sub.jpg");
  files.addFile("C:\\P\\sub.jpg\\inner.jpg");
  // Sorted ignoring case, so "A2.jpg" falls between "a.jpg" and "b.JPG".
  const MediaList expected = {"C:\\P\\a.jpg", "C:\\P\\A2.jpg", "C:\\P\\b.JPG", "C:\\P\\c.gif",
                              "C:\\P\\e.bmp"};
  load("[Pictures]\r\nC:\\P\\=1\r\n");
  EXPECT_EQ(store.SaverSetting.PictureList, expected);

  load("[Pictures]\r\nC:\\P\\=1\r\nc:\\p\\=1\r\n");  // the same folder twice
  EXPECT_EQ(store.SaverSetting.PictureList, expected);

  // A picture listed on its own before its folder stays where it is and is not added again;
  // entries added by the file rule are not tested against each other.
  load("[Pictures]\r\nC:\\P\\b.JPG=1\r\nc:\\p\\B.jpg=1\r\nC:\\P\\=1\r\n");
  EXPECT_EQ(store.SaverSetting.PictureList,
            (MediaList{"C:\\P\\b.JPG", "c:\\p\\B.jpg", "C:\\P\\a.jpg", "C:\\P\\A2.jpg",
                       "C:\\P\\c.gif", "C:\\P\\e.bmp"}));

  // A disabled or missing folder adds nothing; in another list a folder stays a folder.
  load("[Pictures]\r\nC:\\P\\=0\r\nC:\\Q\\=1\r\n[Music]\r\nC:\\P\\=1\r\n");
  // In the Music list the folder stays a single entry and is not expanded.
  EXPECT_TRUE(store.SaverSetting.PictureList.empty());
  EXPECT_EQ(store.SaverSetting.MusicList, (MediaList{"C:\\P\\"}));
}

// In Web, a folder gives the URL of each .url file inside it. The extension and the section and
// key names match ignoring case, and spaces and quotes around the value are dropped. Files with no
// URL key, an empty URL, binary content, or a size over kMaxShortcutBytes add nothing.
TEST_F(MediaListsTest, WebFoldersGiveShortcutAddresses) {
  files.addFile("C:\\W\\one.url", "[InternetShortcut]\r\nURL=http://a.example/\r\n");
  files.addFile("C:\\W\\two.URL", "[InternetShortcut]\r\nURL=http://a.example/\r\n");
  files.addFile("C:\\W\\nokey.url", "[InternetShortcut]\r\nIconIndex=0\r\n");
  files.addFile("C:\\W\\empty.url", "[InternetShortcut]\r\nURL=\r\n");
  files.addFile("C:\\W\\binary.url", std::string("\0\xFF\r\n[\x01=\x02", 8));
  files.addFile("C:\\W\\quoted.url", "[internetshortcut]\r\n  url = \"relative.htm\" \r\n");
  files.addFile("C:\\W\\page.htm");
  // The padding makes this file larger than kMaxShortcutBytes.
  files.addFile("C:\\W\\huge.url", "[InternetShortcut]\r\nURL=http://huge/\r\n" +
                                           std::string(kMaxShortcutBytes, ' '));
  files.addFile("C:\\R\\r.swf");
  load(
      "[Web]\r\nC:\\W\\=1\r\nC:\\W\\page.htm=1\r\n(Resource) C:\\R\\r.swf=1\r\nhttp://b/=1\r\n"
      "[Flash]\r\n(Resource) C:\\R\\r.swf=1\r\nC:\\W\\=1\r\nhttp://b/=1\r\n"
      "[Video]\r\nhttp://b/=1\r\n[Music]\r\nhttp://b/=1\r\n[Pictures]\r\nhttp://b/=1\r\n");
  const TSaverSetting& r = store.SaverSetting;
  EXPECT_EQ(r.WebList, (MediaList{"http://a.example/", "http://a.example/", "relative.htm",
                                  "C:\\W\\page.htm", "http://b/"}));
  // "(Resource)" entries are kept in Flash but not in Web. An address is kept in every list.
  EXPECT_EQ(r.FlashList, (MediaList{"(Resource) C:\\R\\r.swf", "C:\\W\\", "http://b/"}));
  EXPECT_EQ(r.VideoList, (MediaList{"http://b/"}));
  EXPECT_EQ(r.MusicList, (MediaList{"http://b/"}));
  EXPECT_EQ(r.PictureList, (MediaList{"http://b/"}));
}

TEST_F(MediaListsTest, ListFilesSkipsFoldersAndAddsTheSeparator) {
  files.addFile("C:\\F\\x.JPG");
  files.addFile("C:\\F\\y.jpeg");
  files.addFolder("C:\\F\\z.jpg");
  std::vector<std::string> names = {"stale"};
  // The pattern matches case-insensitively, but "*.jpg" does not match ".jpeg". Sub-folders are
  // skipped, and the names replace the old content. A folder given without its "\" still works.
  ListFiles(files, "C:\\F", "*.jpg", names);
  EXPECT_EQ(names, (std::vector<std::string>{"x.JPG"}));
  // A missing folder leaves the list empty.
  ListFiles(files, "C:\\None\\", "*.jpg", names);
  EXPECT_TRUE(names.empty());
}

TEST_F(MediaListsTest, LargeAndAwkwardSectionsLoad) {
  // 100,000 entries: the key listing holds what fits in 16,384 characters.
  std::string ini = "[Flash]\r\n";
  // The listing holds 16,384 characters, and one is kept back for the final terminator. Each key
  // costs its length plus one, so "C:\M\0.swf", with 10 characters, costs 11. Once a key does not
  // fit, room goes to 0 and no later key is counted. Only even-numbered files exist, so only those
  // count toward fitting.
  size_t fitting = 0, room = 16383;
  for (int i = 0; i < 100000; ++i) {
    std::string path = "C:\\M\\" + std::to_string(i) + ".swf";
    if (i % 2 == 0) files.addFile(path);
    ini += path + "=1\r\n";
    if (path.size() + 1 <= room) {
      room -= path.size() + 1;
      if (i % 2 == 0) ++fitting;
    } else {
      room = 0;
    }
  }
  // Keys of 2,000 characters, and one with "=" written as "**".
  files.addFile("C:\\L\\" + std::string(1990, 'k') + ".swf");
  // The long key has a file and is listed. The "x**y" key has no matching file and is dropped.
  ini += "[Video]\r\nC:\\L\\" + std::string(1990, 'k') + ".swf=1\r\nC:\\L\\x**y" +
         std::string(1990, 'z') + "=1\r\n";
  load(ini);
  EXPECT_EQ(store.SaverSetting.FlashList.size(), fitting);
  EXPECT_EQ(store.SaverSetting.FlashList.front(), "C:\\M\\0.swf");
  EXPECT_EQ(store.SaverSetting.VideoList, (MediaList{"C:\\L\\" + std::string(1990, 'k') + ".swf"}));

  // A folder of 20,000 pictures, in reverse order on disk.
  for (int i = 19999; i >= 0; --i) {
    char name[32];
    snprintf(name, sizeof name, "C:\\Big\\p%05d.jpg", i);
    files.addFile(name);
  }
  // Files added in reverse still come out sorted, and the folder listed twice adds its 20,000
  // pictures only once.
  load("[Pictures]\r\nC:\\Big\\=1\r\nC:\\Big\\=1\r\n");
  ASSERT_EQ(store.SaverSetting.PictureList.size(), 20000u);
  EXPECT_EQ(store.SaverSetting.PictureList.front(), "C:\\Big\\p00000.jpg");
  EXPECT_EQ(store.SaverSetting.PictureList.back(), "C:\\Big\\p19999.jpg");
}

}  // namespace
}  // namespace fs
