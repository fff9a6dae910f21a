// udfwrite <description.json> <output.udf>
// Writes a firmware update file from a JSON description (see UpdateFileWriter.h).
#include <QFile>
#include <cstdio>

#include "UpdateFileWriter.h"

// Exit status 2 means wrong usage, 1 a file or description that failed, 0 success.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: udfwrite <description.json> <output.udf>\n");
    return 2;
  }
  QFile input(QString::fromLocal8Bit(argv[1]));
  if (!input.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "udfwrite: cannot read %s\n", argv[1]);
    return 1;
  }
  udfwriter::FileDescription description;
  QString error;
  // A bad description ends the run here, before the output is opened, so an existing output file
  // keeps its contents.
  if (!udfwriter::parse(input.readAll(), &description, &error)) {
    std::fprintf(stderr, "udfwrite: %s: %s\n", argv[1], qPrintable(error));
    return 1;
  }
  QFile output(QString::fromLocal8Bit(argv[2]));
  const QByteArray bytes = udfwriter::write(description);
  // Opening truncates the file; a write that takes fewer bytes than given counts as a failure too.
  if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      output.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "udfwrite: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
