// The host's class descriptors: how the host learns of a plug-in class and creates its objects.
#pragma once

#include <vector>

#include "host/host_api.h"
#include "host/host_heap.h"
#include "host/ids.h"
#include "host/param_block.h"
#include "win32/win32.h"

class ReferenceMaker;
class ShadowType;

class HOST_API ClassDesc : public OrlaHeapOperators {
 public:
  virtual ~ClassDesc() = default;
  // Whether users may create objects of the class.
  virtual int IsPublic() = 0;
  // A new object of the class, or null.
  virtual ShadowType* CreateShadowType(int loading) = 0;
  // The class's name as users see it, or null.
  virtual const char* ClassNameText() = 0;
  virtual SClass_ID SuperClassID() = 0;
  virtual Class_ID ClassID() = 0;
  // The group the host lists the class in.
  virtual const char* CategoryText() = 0;
  // Whether an object may be created now.
  virtual int OkToCreate() { return 1; }
  // The class's name in scripts and stored scenes, never translated.
  virtual const char* InternalNameText() { return nullptr; }
  // The module that holds the class's resources.
  virtual HINSTANCE ModuleInstance() { return nullptr; }
};

// A class descriptor that lists the parameter-block descriptors of its class.
class HOST_API ClassDesc2 : public ClassDesc {
 public:
  void AddParamBlockDesc(ParamBlockDesc2* desc) { blockDescs.push_back(desc); }
  int NumParamBlockDescs() const { return static_cast<int>(blockDescs.size()); }
  ParamBlockDesc2* GetParamBlockDesc(int i) const { return blockDescs[i]; }

  // Makes a block for every listed descriptor with automatic construction, with its defaults,
  // as the owner's reference the descriptor names. A block the host heap cannot supply leaves
  // that reference null.
  void MakeAutoParamBlocks(ReferenceMaker* owner);

  // Puts the class-wide parameters of the listed descriptors back to their defaults, on a reset
  // of the scene (fileReset) or at the user's request. The stand-in's blocks all belong to
  // objects, so there is none to reset.
  virtual void ResetClassParams(bool fileReset);
  // The rollout that the host made for a listed descriptor's automatic user interface, or null.
  // The stand-in makes no automatic rollouts: classes make their own with CreateCPParamMap2.
  virtual IParamMap2* GetParamMap(ParamBlockDesc2* desc, MapID mapId = 0);
  // The interfaces that the class itself (not its objects) offers: none.
  virtual int NumInterfaces();
  virtual BaseInterface* GetInterfaceAt(int i);
  virtual BaseInterface* GetInterface(Interface_ID id);

 private:
  std::vector<ParamBlockDesc2*> blockDescs;
};
