/*
 * Keeps the dialog templates by id in one process-wide map that starts with the built-in common
 * dialogs, and puts registration and lookup under one mutex.
 */
#include "view/common/dialogtemplate.h"

#include <map>
#include <mutex>

namespace {

std::map<int, DialogTemplate> BuiltInTemplates()
{
    std::map<int, DialogTemplate> templates;
    auto add = [&templates](int id, int cx, int cy) {
        DialogTemplate t;
        t.id = id;
        t.cx = cx;
        t.cy = cy;
        templates[id] = t;
    };
    add(IDD_ABOUTBOX, 230, 80);
    add(IDD_PROGRESS, 220, 70);
    add(IDD_WAIT, 200, 60);
    add(IDD_RENAME, 200, 80);
    add(IDD_MESSAGEBOX, 240, 110);
    add(IDD_FINISH, 260, 130);
    return templates;
}

std::mutex g_mutex;

std::map<int, DialogTemplate>& Templates()
{
    static std::map<int, DialogTemplate> templates = BuiltInTemplates();
    return templates;
}

}  // namespace

void RegisterDialogTemplate(const DialogTemplate& dialogTemplate)
{
    std::lock_guard lock(g_mutex);
    Templates()[dialogTemplate.id] = dialogTemplate;
}

const DialogTemplate* FindDialogTemplate(int id)
{
    std::lock_guard lock(g_mutex);
    auto& templates = Templates();
    auto it = templates.find(id);
    // std::map does not move its entries, so the pointer stays valid as other ids are added;
    // registering the same id again changes the entry it points to.
    return it == templates.end() ? nullptr : &it->second;
}
