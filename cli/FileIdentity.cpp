/*
 * Works out which file an open stream refers to, as a device number and a file number, so
 * IsOutputFile can tell when an input and the output are one regular file. On Windows these come
 * from the handle's volume serial and file index; elsewhere they come from fstat's st_dev and
 * st_ino. A stream that cannot be queried stays unknown.
 */
#include "cli/FileIdentity.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace lanterwick {

FileIdentity IdentifyFile(std::FILE* stream) {
  FileIdentity id;
  if (!stream) return id;
#ifdef _WIN32
  // The C runtime's st_ino is always 0 here; the handle knows the file.
  const intptr_t osf = _get_osfhandle(_fileno(stream));
  if (osf == -1) return id;
  const HANDLE h = reinterpret_cast<HANDLE>(osf);
  // Pipes and consoles come back known but not regular, so IsOutputFile never matches them.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    id.known = true;
    return id;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return id;
  id.known = true;
  id.regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  id.device = info.dwVolumeSerialNumber;
  // The index arrives as two 32-bit halves; high shifted above low gives one 64-bit number.
  id.file = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
#else
  struct stat st;
  if (fstat(fileno(stream), &st) != 0) return id;
  id.known = true;
  id.regular = S_ISREG(st.st_mode);
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.file = static_cast<std::uint64_t>(st.st_ino);
#endif
  return id;
}

bool IsOutputFile(const FileIdentity& input, const FileIdentity& output) {
  // An unknown side means no match, so a failed query never stops a run.
  return input.known && output.known && output.regular &&
         input.device == output.device && input.file == output.file;
}

}  // namespace lanterwick
