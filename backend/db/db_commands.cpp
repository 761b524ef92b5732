#include "db/db_commands.h"

#include "ipc/dispatcher.h"

namespace journaling_app::commands {

ipc::Reply entries_upsert(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply entries_get_by_date(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply calendar_get_month_summary(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply entries_get_all_for_search(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply entries_get_by_date_range(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply todos_create(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply todos_update(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply todos_delete(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply todos_get_by_date(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply todos_get_all_uncompleted(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply get_feedback_state(const ipc::Call& call) {
  return ipc::not_available(call);
}
ipc::Reply set_feedback_state(const ipc::Call& call) {
  return ipc::not_available(call);
}

}  // namespace journaling_app::commands
