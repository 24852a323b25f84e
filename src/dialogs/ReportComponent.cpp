#include "dialogs/ReportComponent.h"

ReportComponent::ReportComponent(Globals& globals)
    : m_globals(globals)
{
}

void ReportComponent::Initialize(int versionKey) { m_versionKey = versionKey; }

bool ReportComponent::PrintRequest(int, const QString&, int, int, int, int, int, int)
{
    return false;
}
