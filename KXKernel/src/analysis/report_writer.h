// The analysis tools write their reports with the kernel's report writer.
#ifndef KXKERNEL_ANALYSIS_REPORT_WRITER_H
#define KXKERNEL_ANALYSIS_REPORT_WRITER_H

#include "base/report_writer.h"

#endif
