// The "Limit Exceeded" message box for a list that has no room left.
#pragma once

// Shows the string with that number with the caption "Limit Exceeded", task-modal.
void ShowLimitExceeded(int stringId);
