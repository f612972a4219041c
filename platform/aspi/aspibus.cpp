/*
 * Serves the ASPI entry points from one process-wide table of devices, where each device fills one
 * target slot and every eight slots make one adapter. open() runs discovery unless the table is
 * already open, and it fills the table through setDevices(). close() empties the table. execute(),
 * claim() and release() each copy a slot out under the table lock and then hold that slot's own
 * mutex while the device works. Requests to different devices can therefore run at the same time.
 * The two C-style functions at the end decode raw SRBs and report adapter counts.
 */
#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include "platform/aspi/aspi.h"
#include "platform/aspi/discovery.h"
#include "platform/threads/timedwait.h"

// The flag is stored under the lock, so a waiter checking the predicate cannot miss it. Notifying
// after unlocking spares woken threads from blocking on the mutex straight away.
void AspiEvent::set() {
  {
    std::lock_guard g(lock_);
    signalled_ = true;
  }
  cv_.notify_all();
}

void AspiEvent::reset() {
  std::lock_guard g(lock_);
  signalled_ = false;
}

void AspiEvent::wait() {
  std::unique_lock g(lock_);
  cv_.wait(g, [this] { return signalled_; });
}

bool AspiEvent::waitFor(int milliseconds) {
  std::unique_lock g(lock_);
  return qv::waitFor(cv_, g, std::chrono::milliseconds(milliseconds), [this] { return signalled_; });
}

bool AspiEvent::isSet() {
  std::lock_guard g(lock_);
  return signalled_;
}

namespace qv::aspi {

namespace {

constexpr int kTargetsPerAdapter = 8;

// Slots are copied out of the table by value. The shared pointers keep the device and its mutex
// alive even when setDevices() or close() clears the table while a request is running.
struct Slot {
  std::shared_ptr<AspiDevice> device;
  // Requests to one device never overlap, whichever thread sends them.
  std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();
};

struct Table {
  std::mutex lock;
  std::vector<Slot> slots;
  std::vector<DeviceAccessProblem> problems;
  bool open = false;
};

Table& table() {
  static Table t;
  return t;
}

// Example: adapter 1, target 3 gives index 1*8+3 = 11. A target of 8 or more is refused rather
// than spilling into the next adapter. The table lock is held only for the copy.
bool findSlot(uint8_t adapter, uint8_t target, Slot& out) {
  Table& t = table();
  std::lock_guard g(t.lock);
  const size_t index = static_cast<size_t>(adapter) * kTargetsPerAdapter + target;
  if (target >= kTargetsPerAdapter || index >= t.slots.size()) return false;
  out = t.slots[index];
  return true;
}

// Every result field is reset before the device runs. A reused SRB therefore never keeps an old
// status, sense or error text. The event is set on the failure path as well, so a caller waiting
// on it is always woken.
uint8_t execute(SRB_ExecSCSICmd& r) {
  Slot slot;
  if (r.lun != 0 || !findSlot(r.adapter, r.target, slot)) {
    // findSlot() has already released the table lock, so adapterCount() can take it again without
    // deadlock.
    r.status = r.adapter < AspiBus::adapterCount() ? SS_NO_DEVICE : SS_INVALID_HA;
  } else {
    std::lock_guard g(*slot.lock);
    r.status = SS_PENDING;
    r.hostStatus = HASTAT_OK;
    r.targetStatus = STATUS_GOOD;
    std::fill(std::begin(r.sense), std::end(r.sense), 0);
    r.errorText.clear();
    slot.device->execute(r);
    // Read while the device is still ours: the next request clears it.
    if (r.status != SS_COMP) r.errorText = slot.device->lastErrorText();
  }
  if (r.event && (r.flags & SRB_EVENT_NOTIFY)) r.event->set();
  return r.status;
}

uint8_t inquire(SRB_HAInquiry& r) {
  const int count = AspiBus::adapterCount();
  if (r.adapter >= count) {
    r.status = SS_INVALID_HA;
    return r.status;
  }
  r.adapterCount = static_cast<uint8_t>(count);
  r.adapterTargetId = 7;
  std::snprintf(r.managerId, sizeof r.managerId, "%s", "QUORVANE ASPI");
  std::snprintf(r.adapterId, sizeof r.adapterId, "%s", "LINUX CD BUS");
  r.status = SS_COMP;
  return r.status;
}

}  // namespace

// An already open table answers without running discovery again, and succeeds only if it holds any
// slots.
bool AspiBus::open() {
  {
    Table& t = table();
    std::lock_guard g(t.lock);
    if (t.open) return !t.slots.empty();
  }
  DiscoveredDevices found = discoverDevices();
  // Devices left out are named where a user starting from a terminal looks first; the
  // start-up message repeats them when nothing usable remains.
  for (const DeviceAccessProblem& p : found.problems) qWarning("%s", describe(p).c_str());
  setDevices(std::move(found.devices), std::move(found.problems));
  return adapterCount() > 0;
}

void AspiBus::close() {
  Table& t = table();
  std::lock_guard g(t.lock);
  t.slots.clear();
  t.problems.clear();
  t.open = false;
}

bool AspiBus::isOpen() {
  Table& t = table();
  std::lock_guard g(t.lock);
  return t.open;
}

// Each device gets a fresh mutex. Slot order follows the vector, so devices 0 to 7 become targets
// of adapter 0, device 8 becomes adapter 1 target 0, and so on.
void AspiBus::setDevices(std::vector<std::shared_ptr<AspiDevice>> devices,
                         std::vector<DeviceAccessProblem> problems) {
  Table& t = table();
  std::lock_guard g(t.lock);
  t.slots.clear();
  for (auto& d : devices) t.slots.push_back(Slot{std::move(d)});
  t.problems = std::move(problems);
  t.open = true;
}

std::vector<DeviceAccessProblem> AspiBus::accessProblems() {
  Table& t = table();
  std::lock_guard g(t.lock);
  return t.problems;
}

std::string AspiBus::claim(uint8_t adapter, uint8_t target) {
  Slot slot;
  // A missing slot or an empty device yields this text instead of the device's own answer.
  if (!findSlot(adapter, target, slot) || !slot.device) return "no such device";
  std::lock_guard g(*slot.lock);
  return slot.device->claim();
}

void AspiBus::release(uint8_t adapter, uint8_t target) {
  Slot slot;
  if (!findSlot(adapter, target, slot) || !slot.device) return;
  std::lock_guard g(*slot.lock);
  slot.device->release();
}

std::shared_ptr<AspiDevice> AspiBus::device(uint8_t adapter, uint8_t target) {
  Slot slot;
  return findSlot(adapter, target, slot) ? slot.device : nullptr;
}

// Rounds up. Nine slots give two adapters, and an empty table gives zero.
int AspiBus::adapterCount() {
  Table& t = table();
  std::lock_guard g(t.lock);
  return static_cast<int>((t.slots.size() + kTargetsPerAdapter - 1) / kTargetsPerAdapter);
}

}  // namespace qv::aspi

// The status goes in the second byte and the count in the low byte. For example, two adapters give
// (SS_COMP << 8) | 2.
uint32_t GetASPI32SupportInfo() {
  const int count = qv::aspi::AspiBus::adapterCount();
  const uint32_t status = count > 0 ? SS_COMP : SS_NO_ADAPTERS;
  return (status << 8) | static_cast<uint32_t>(count & 0xFF);
}

// Every SRB starts with its command code byte, so the code is read before the request is cast. An
// unknown code gets SS_INVALID_CMD written into the byte after it.
uint32_t SendASPI32Command(void* request) {
  if (!request) return SS_INVALID_SRB;
  auto* code = static_cast<uint8_t*>(request);
  switch (*code) {
    case SC_EXEC_SCSI_CMD: return qv::aspi::execute(*static_cast<SRB_ExecSCSICmd*>(request));
    case SC_HA_INQUIRY: return qv::aspi::inquire(*static_cast<SRB_HAInquiry*>(request));
    default: code[1] = SS_INVALID_CMD; return SS_INVALID_CMD;
  }
}
