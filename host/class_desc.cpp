#include "host/class_desc.h"

void ClassDesc2::MakeAutoParamBlocks(ReferenceMaker* owner) {
  for (ParamBlockDesc2* desc : blockDescs) {
    if ((desc->Block().flags & P_AUTO_CONSTRUCT) == 0) continue;
    IParamBlock2* block = IParamBlock2::Create(desc);
    if (block != nullptr) owner->ReplaceReference(desc->Block().refNumber, block);
  }
}
