#pragma once

// The job queue calls a job as void(void*), a for-each job as
// void(void*, unsigned). A job function that takes its own data type is
// scheduled through one of these entries, which hands the data on with its
// type, so the function is always called through its own type (never through
// a cast between function types).
template<class Data, void (*Function)(Data*)>
void TypedJobEntry(void* data)
{
    Function(static_cast<Data*>(data));
}

template<class Data, void (*Function)(Data*, unsigned)>
void TypedForEachJobEntry(void* data, unsigned index)
{
    Function(static_cast<Data*>(data), index);
}
