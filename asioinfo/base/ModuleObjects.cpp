#include "ModuleObjects.h"

#include <memory>
#include <vector>

#include "FObject.h"

namespace Quenhardt::ModuleObjects {

namespace {

struct List {
  bool terminated = false;
  std::unique_ptr<std::vector<FObject**>> objects;  // made on first use

  // Runs when the module unloads or the process exits.
  ~List() { terminate(); }
};

List gList;

}  // namespace

bool add(FObject** object) {
  if (gList.terminated || object == nullptr) return false;
  if (!gList.objects) gList.objects = std::make_unique<std::vector<FObject**>>();
  gList.objects->push_back(object);
  return true;
}

void terminate() {
  gList.terminated = true;
  if (!gList.objects) return;
  for (FObject** object : *gList.objects) {
    if (*object != nullptr) (*object)->release();
    *object = nullptr;
  }
  gList.objects.reset();
}

}  // namespace Quenhardt::ModuleObjects
