/*
 * Builds an owner's automatic parameter blocks from the listed descriptors; the other host queries
 * here do nothing or answer none.
 */
#include "host/class_desc.h"

void ClassDesc2::MakeAutoParamBlocks(ReferenceMaker* owner) {
  for (ParamBlockDesc2* desc : blockDescs) {
    // Descriptors without this flag are passed over, leaving the owner's reference as it was.
    if ((desc->Block().flags & P_AUTO_CONSTRUCT) == 0) continue;
    IParamBlock2* block = IParamBlock2::Create(desc);
    if (block != nullptr) owner->ReplaceReference(desc->Block().refNumber, block);
  }
}

void ClassDesc2::ResetClassParams(bool) {}

IParamMap2* ClassDesc2::GetParamMap(ParamBlockDesc2*, MapID) {
  return nullptr;
}

int ClassDesc2::NumInterfaces() {
  return 0;
}

BaseInterface* ClassDesc2::GetInterfaceAt(int) {
  return nullptr;
}

BaseInterface* ClassDesc2::GetInterface(Interface_ID) {
  return nullptr;
}
