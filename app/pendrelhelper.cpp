/*
 * Manages the life of a plug-in library and the two objects obtained from it. Control runs from
 * loading, through BindFactory, to StartLogger, and Release undoes it in reverse order. The logger
 * pointer is atomic because other threads may fetch it while it is set or taken away.
 */
#include "app/pendrelhelper.h"

CPendrelHelper::~CPendrelHelper()
{
    Release();
}

bool CPendrelHelper::Load(const std::string& fileName)
{
    if (m_library.IsLoaded()) {
        // A library that loaded but gave no factory stays loaded, so later calls report false
        // without a new attempt until Release.
        return m_factory != nullptr;
    }
    if (m_library.Load(fileName) != S_OK) {
        return false;
    }
    return BindFactory();
}

bool CPendrelHelper::LoadFromFolder(const std::string& folder, const std::string& fileName)
{
    if (m_library.IsLoaded()) {
        return m_factory != nullptr;
    }
    if (m_library.LoadFromFolder(folder, fileName) != S_OK) {
        return false;
    }
    return BindFactory();
}

bool CPendrelHelper::BindFactory()
{
    const auto create = m_library.GetFunction<TraceLogCreateInstanceFunction>(kTraceLogFactoryExport);
    if (create == nullptr) {
        return false;
    }
    void* object = nullptr;
    create(&CLSID_TraceLogFactory, &IID_ITraceLogFactory, &object);
    m_factory = static_cast<ITraceLogFactory*>(object);
    return m_factory != nullptr;
}

bool CPendrelHelper::StartLogger(const std::string& folder)
{
    if (m_factory == nullptr || m_logger.load() != nullptr) {
        return m_logger.load() != nullptr;
    }
    ITraceLogger* logger = nullptr;
    m_factory->GetLogger(&logger);
    if (logger == nullptr) {
        return false;
    }
    // The folder is set before the pointer is published, so no thread can get a logger that lacks
    // it.
    logger->SetLogFolder(folder.c_str());
    m_logger.store(logger);
    return true;
}

void CPendrelHelper::Release()
{
    // The exchange makes Logger return null before the object goes, and a repeated Release finds
    // nothing to do.
    if (ITraceLogger* logger = m_logger.exchange(nullptr)) {
        logger->Release();
    }
    if (m_factory != nullptr) {
        m_factory->Release();
        m_factory = nullptr;
    }
    // The library goes last, because the code of the objects released above lives in it.
    m_library.Free();
}

CPendrelHelper& GetPendrelHelper()
{
    static CPendrelHelper helper;
    return helper;
}
