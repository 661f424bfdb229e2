#pragma once
// The platform services the program core uses besides the console.

#include "platform/date_service.h"
#include "platform/directory_service.h"
#include "platform/file_service.h"
#include "platform/printer.h"

namespace kaldrex {

struct Services {
  FileService& files;
  DirectoryService& directories;
  DateService& dates;
  Printer& printer;
};

}  // namespace kaldrex
