/*
 * Runs the media list builder against real folders and a real settings file on Win32, all inside a
 * throwaway test folder, and checks the file system helpers it relies on. The fixture points the
 * store's application and install folders into the test folder, and each test swaps in its own
 * settings file. Each test then writes its media files, calls BuildMediaList for one section and
 * compares the whole resulting list in order.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "Win32TestFolder.h"
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/Win32SystemEnvironment.h"
#include "settings/MediaLists.h"
#include "settings/SettingsStore.h"

namespace fs {
namespace {

// A store over the real file system whose settings file and folders lie in a test folder.
class MediaListsWin32Test : public ::testing::Test {
 protected:
  // The folders are made before any test runs because the Flash fallback checked below looks for
  // missing files under AppFolder and under InstallFolder's sample subfolder.
  MediaListsWin32Test() : store(Win32FileSystem::instance(), Win32SystemEnvironment::instance()) {
    store.AppFolder = folder.path() + "app\\";
    store.InstallFolder = folder.path() + "builder\\";
    CreateDirectoryA(store.AppFolder.c_str(), nullptr);
    CreateDirectoryA(store.InstallFolder.c_str(), nullptr);
    CreateDirectoryA((store.InstallFolder + "sample").c_str(), nullptr);
  }
  // Replaces SettingsIni with a fresh ProfileFile over the written bytes. It must run after the
  // test's media files exist and before BuildMediaList reads the section.
  void useSettings(const std::string& ini) {
    folder.write("Saver.002", ini);
    store.SettingsIni = std::make_unique<ProfileFile>(*store.files, folder.path() + "Saver.002");
  }

  Win32TestFolder folder;
  SettingsStore store;
};

TEST_F(MediaListsWin32Test, PictureFolderIsSortedByTheUserCollation) {
  const std::string pics = folder.path() + "pics\\";
  ASSERT_TRUE(CreateDirectoryA(pics.c_str(), nullptr));
  // The mixed-case extensions check that matching ignores case. No png appears in the expected
  // list, so d.png checks an extension the picture list does not take.
  for (const char* name : {"b.JPG", "a.jpg", "C.jpg", "c.gif", "d.png", "e.bmp", "B.gif", "\xE9t\xE9.jpg"})
    folder.write(std::string("pics\\") + name, "x");
  folder.write("pics\\h.jpg", "x");
  // The expected list keeps this hidden, read-only file but not the folder named sub.jpg, so
  // attributes do not filter files while directories are skipped.
  SetFileAttributesA((pics + "h.jpg").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(CreateDirectoryA((pics + "sub.jpg").c_str(), nullptr));

  // The folder key appears twice, yet its files are listed once. The explicit a.jpg key after it
  // adds a second a.jpg at the end.
  useSettings("[Pictures]\r\n" + pics + "=1\r\n" + pics + "a.jpg=1\r\n" + pics + "=1\r\n");
  MediaList& list = store.SaverSetting.PictureList;
  // Expected order is the folder's jpg files, then gif, then bmp, each group sorted with case
  // ignored, followed by the single file entry.
  BuildMediaList(store, "Pictures", list);
  // In the ANSI code page of the test prefix "\xE9" is e with an acute accent, sorted with e.
  EXPECT_EQ(list, (MediaList{pics + "a.jpg", pics + "b.JPG", pics + "C.jpg", pics + "\xE9t\xE9.jpg", pics + "h.jpg",
                             pics + "B.gif", pics + "c.gif", pics + "e.bmp", pics + "a.jpg"}));
}

TEST_F(MediaListsWin32Test, ShortcutFoldersAndFallbacksOnRealFiles) {
  const std::string web = folder.path() + "web\\";
  ASSERT_TRUE(CreateDirectoryA(web.c_str(), nullptr));
  folder.write("web\\one.url", "[InternetShortcut]\r\nURL=http://one.example/\r\n");
  // Neither a shortcut with no URL line nor one of binary bytes yields an entry; only one.url
  // gives its address.
  folder.write("web\\nokey.url", "[InternetShortcut]\r\nWorkingDirectory=C:\\\r\n");
  folder.write("web\\binary.url", std::string("\x00\x01\xFF\xFE[Internet", 13));
  folder.write("app\\intro.swf", "FWS");
  folder.write("builder\\sample\\demo.swf", "FWS");
  // Keys cannot hold '=', so the settings name this file as a**b.swf and the expected list shows
  // it as a=b.swf.
  folder.write("a=b.swf", "FWS");

  // Both D:\gone files are missing. intro.swf is found again in AppFolder and demo.swf under
  // InstallFolder's sample folder, while none.swf exists in neither place and is dropped. The last
  // key is the test folder itself, which the Flash list keeps as the folder path rather than
  // expanding it.
  useSettings("[Web]\r\n" + web + "=1\r\n[Flash]\r\nD:\\gone\\intro.swf=1\r\nD:\\gone\\demo.swf=1\r\n" +
              folder.path() + "a**b.swf=1\r\nD:\\gone\\none.swf=1\r\n" + folder.path() + "=1\r\n");
  BuildMediaList(store, "Web", store.SaverSetting.WebList);
  BuildMediaList(store, "Flash", store.SaverSetting.FlashList);
  EXPECT_EQ(store.SaverSetting.WebList, (MediaList{"http://one.example/"}));
  EXPECT_EQ(store.SaverSetting.FlashList,
            (MediaList{store.AppFolder + "intro.swf", store.InstallFolder + "sample\\demo.swf",
                       folder.path() + "a=b.swf", folder.path()}));
}

// File checks ignore case and accept no wildcards, and a folder is not a file nor a file a folder.
// A trailing backslash still names the folder. listFiles matches its pattern with case ignored and
// returns bare names, and a missing folder lists nothing.
TEST(Win32FileSystemMedia, ExistenceListingAndCollation) {
  Win32TestFolder folder;
  Win32FileSystem& files = Win32FileSystem::instance();
  folder.write("x.jpg", "x");
  CreateDirectoryA((folder.path() + "d").c_str(), nullptr);
  EXPECT_TRUE(files.fileExists(folder.path() + "x.jpg"));
  EXPECT_TRUE(files.fileExists(folder.path() + "X.JPG"));
  EXPECT_FALSE(files.fileExists(folder.path() + "*.jpg"));
  EXPECT_FALSE(files.fileExists(folder.path() + "d"));
  EXPECT_TRUE(files.folderExists(folder.path() + "d"));
  EXPECT_TRUE(files.folderExists(folder.path() + "d\\"));
  EXPECT_FALSE(files.folderExists(folder.path() + "x.jpg"));
  EXPECT_EQ(files.listFiles(folder.path(), "*.JPG"), (std::vector<std::string>{"x.jpg"}));
  EXPECT_TRUE(files.listFiles(folder.path() + "none\\", "*.jpg").empty());
  EXPECT_EQ(files.compareNames("abc", "ABC"), 0);
  EXPECT_LT(files.compareNames("a", "B"), 0);
  EXPECT_GT(files.compareNames("b", "A"), 0);
}

}  // namespace
}  // namespace fs
