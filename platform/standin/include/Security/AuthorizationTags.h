// Stand-in for the names of Authorization Services' rights.
#pragma once

#define kAuthorizationRightExecute "system.privilege.admin"
