#pragma once
// The platform services the program core uses besides the console.

#include "platform/date_service.h"
#include "platform/directory_service.h"
#include "platform/file_service.h"
#include "platform/printer.h"

namespace kaldrex {

struct Services {
  FileService& Files;
  DirectoryService& Directories;
  DateService& Dates;
  kaldrex::Printer& Printer;
};

}  // namespace kaldrex
