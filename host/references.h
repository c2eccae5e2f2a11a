// The host's object model: interfaces, animatables, references and cloning.
//
// A reference maker holds numbered references to reference targets. A target knows the makers
// that refer to it; when the last one lets go with deletion asked for, the target deletes itself.
#pragma once

#include <map>
#include <vector>

#include "host/cstr.h"
#include "host/host_api.h"
#include "host/host_heap.h"
#include "host/ids.h"
#include "host/interval.h"

class BaseInterface;
class IParamBlock2;
class ReferenceTarget;

// Anything that can be asked for an interface by id. Such objects live on the host heap.
class HOST_API InterfaceServer : public OrlaHeapOperators {
 public:
  virtual ~InterfaceServer() = default;
  // The interface with the given id, or null; the host offers none by default.
  virtual BaseInterface* GetInterface(Interface_ID id);
};

// Base of the host's interfaces. An interface is handed out by an object (its server) and, by
// default, has no identity or life of its own: it lives and ends with its server.
class HOST_API BaseInterface : public InterfaceServer {
 public:
  // The interface's own id; the null id by default.
  virtual Interface_ID InterfaceId();
  // The version of the interface that the server implements; 0 by default.
  virtual int InterfaceVersion();
  // A caller starts and stops using the interface; by default nothing is counted.
  virtual void BeginUse();
  virtual void EndUse();
  // Whether the interface ends with its server, so that no caller deletes it; true by default.
  virtual bool EndsWithServer();
  // Deletes an interface that does not end with its server; does nothing by default.
  virtual void DeleteInterface();
  // A copy of the interface apart from its server; null by default: it cannot be copied.
  virtual BaseInterface* CopyInterface();
  // The server tells its interface that its state has changed; does nothing by default.
  virtual void InterfaceChanged();
};

// Anything the host shows in its trees of animated values.
class HOST_API Animatable : public InterfaceServer {
 public:
  virtual Class_ID ClassID() = 0;
  virtual SClass_ID SuperClassID() = 0;
  virtual void DeleteThis() = 0;

  virtual int SubAnimCount() { return 0; }
  virtual Animatable* SubAnimAt(int) { return nullptr; }
  virtual CStr SubAnimName(int) { return CStr(); }
  virtual int ParamBlockCount() { return 0; }
  virtual IParamBlock2* ParamBlockAt(int) { return nullptr; }
  virtual IParamBlock2* ParamBlockById(short) { return nullptr; }
};

using RefResult = int;
inline constexpr RefResult REF_FAIL = 0;
inline constexpr RefResult REF_SUCCEED = 1;

using PartID = unsigned long long;  // which parts of a target changed
using RefMessage = unsigned int;    // what happened to a target

// The message by which the host asks a maker to show its parameters' current values.
inline constexpr RefMessage REFMSG_REFRESH_UI = 0x50;

class HOST_API ReferenceMaker : public Animatable {
 public:
  virtual int NumRefs() { return 0; }
  virtual ReferenceTarget* GetReference(int) { return nullptr; }

  // Points reference i at target, detaching the old target first; the old target deletes itself
  // when deleteOld is set and nothing else refers to it.
  RefResult ReplaceReference(int i, ReferenceTarget* target, int deleteOld = 1);

  // Drops every reference, deleting targets that nothing else refers to.
  void DeleteAllRefs();

  // A message from the host's reference mechanism about a target or about this maker.
  virtual RefResult OnReferenceMessage(Interval, ReferenceTarget*, PartID&, RefMessage) {
    return REF_SUCCEED;
  }

 protected:
  // Stores target as reference i; only ReplaceReference calls it.
  virtual void SetReference(int, ReferenceTarget*) {}
};

// The host's record of what has been cloned during one clone operation, so that a target shared
// by several references is cloned once.
class HOST_API RemapDir {
 public:
  // The clone of from (made now if it has none yet); null for null, and when from cannot be
  // cloned, which is not recorded: the next call tries again.
  ReferenceTarget* CloneRef(ReferenceTarget* from);
  // The clone recorded for from, or null.
  ReferenceTarget* FindMapping(ReferenceTarget* from) const;
  // Forgets the clone recorded for from; the caller deletes it. A clone operation that fails
  // takes back what it added.
  void RemoveMapping(ReferenceTarget* from);

 private:
  std::map<ReferenceTarget*, ReferenceTarget*> clones;
};

class HOST_API ReferenceTarget : public ReferenceMaker {
 public:
  ~ReferenceTarget() override;

  // A new copy of this target; null when it cannot be made.
  virtual ReferenceTarget* Clone(RemapDir& remap) = 0;

  // Copies what the host keeps beside an object's own data from `from` to `to`; the stand-in
  // keeps nothing there.
  virtual void BaseClone(ReferenceTarget* from, ReferenceTarget* to, RemapDir& remap);

  // The number of makers that refer to this target.
  int DependentCount() const { return static_cast<int>(dependents.size()); }
  ReferenceMaker* Dependent(int i) const { return dependents[i]; }

 private:
  friend class ReferenceMaker;
  std::vector<ReferenceMaker*> dependents;
};
