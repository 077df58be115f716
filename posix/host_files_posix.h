// Drive C: and host paths on a POSIX file system: the Linux host's and the browser worker's.
#pragma once

#include <memory>
#include <string>

#include "host/host_files.h"

namespace scribo {

// Drive C: is the root of the host file system and the working directory at the call is its
// current directory, held open for the whole run; no other drive exists.
std::unique_ptr<HostFileSystem> make_posix_file_system();

// A host path as it is written, with none of the PC's name rules: opened read-only, a directory
// refused (EISDIR), a character device, FIFO or socket read as a device. Throws HostError.
std::unique_ptr<HostFile> open_host_path(const std::string& path);

// A file that a directory walk found: `name` in the open directory `directory`. It is not
// followed when it has become a symbolic link meanwhile, nor waited on when it has become a
// FIFO: nullptr when it is no longer a regular file. Throws HostError.
std::unique_ptr<HostFile> open_walked_file(int directory, const std::string& name);

// Standard input as a file to read, a device by the same rule; one in non-blocking
// mode is waited on. Closing it leaves descriptor 0 open.
std::unique_ptr<HostFile> standard_input_file();

}  // namespace scribo
